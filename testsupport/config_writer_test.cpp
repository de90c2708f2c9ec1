/*
 * Checks the configuration record field by field against literal offsets. One test encodes the
 * defaults, one changes the byte fields in turn, and one looks at the string limits and the
 * filler. Since the offsets are repeated here as numbers, moving a field in the encoder alone
 * makes a test fail.
 */
#include "testsupport/config_writer.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

TEST(EncodeConfig, DefaultsSitAtTheirOffsets) {
  const Bytes record = EncodeConfig(ConfigSpec{});
  ASSERT_EQ(record.size(), 1058u);
  EXPECT_EQ(GetString(record, 0), "C:\\ZVIEW\\ZVIEW @ /N*N");
  EXPECT_EQ(GetString(record, 256), "C:\\RA\\FILEBASE\\");
  struct Word {
    const char* name;
    std::size_t offset;
    std::uint16_t value;
  };
  for (const Word& w : {Word{"LightbarY", 512, 24}, Word{"AreaStatusY", 514, 1}, Word{"TimeStatusY", 516, 2},
                        Word{"MessageY", 518, 3}, Word{"DescStartY", 520, 4}, Word{"DescEndY", 522, 23}}) {
    EXPECT_EQ(GetU16(record, w.offset), w.value) << w.name;
  }
  // SideCharsColor at 524 to TagChar at 544, one byte each.
  const Bytes colours{9, 1, 7, 15, 15, 1, 7, 0, 15, 7, 15, 1, 8, 11, 7, 14, 3, 11, 7, 3, '!'};
  // The end of the range is exclusive, so this compares the 21 bytes from 524 to 544 and stops
  // before the length byte of ChatCommand.
  EXPECT_EQ(Bytes(record.begin() + 524, record.begin() + 545), colours);
  EXPECT_EQ(record[545], 0);  // ChatCommand empty
  EXPECT_EQ(GetString(record, 801), "KELVANE.TXT");
  EXPECT_EQ(record[1057], 0);
}

TEST(EncodeConfig, EachByteFieldLandsAtItsOwnOffset) {
  ConfigSpec config;
  struct ByteField {
    const char* name;
    std::size_t offset;
    std::uint8_t* field;
  };
  // The rows point into the local config, so a write through a row changes what the next
  // EncodeConfig call sees.
  const ByteField fields[] = {
      {"SideCharsColor", 524, &config.side_chars_color},
      {"StatusBackColor", 525, &config.status_back_color},
      {"StatusTextColor", 526, &config.status_text_color},
      {"StatusHighColor", 527, &config.status_high_color},
      {"LightbarActiveFg", 528, &config.lightbar_active_fg},
      {"LightbarActiveBg", 529, &config.lightbar_active_bg},
      {"LightbarInactiveFg", 530, &config.lightbar_inactive_fg},
      {"LightbarInactiveBg", 531, &config.lightbar_inactive_bg},
      {"MessageColor", 532, &config.message_color},
      {"FileNameColor", 533, &config.file_name_color},
      {"TagbarFg", 534, &config.tagbar_fg},
      {"TagbarBg", 535, &config.tagbar_bg},
      {"FileSizeColor", 536, &config.file_size_color},
      {"DownloadCountColor", 537, &config.download_count_color},
      {"DescriptionColor", 538, &config.description_color},
      {"TagCharColor", 539, &config.tag_char_color},
      {"HelpColor", 540, &config.help_color},
      {"HelpHighColor", 541, &config.help_high_color},
      {"GlobalTextColor", 542, &config.global_text_color},
      {"UserInputColor", 543, &config.user_input_color},
      {"TagChar", 544, &config.tag_char},
      {"RaVersion", 1057, &config.ra_version},
  };
  for (const ByteField& f : fields) {
    // The old value is put back after the check, so just one field differs from the defaults in
    // each round. 0xA5 is not a default of any listed field, so finding it at the offset ties that
    // offset to the field.
    const std::uint8_t before = *f.field;
    *f.field = 0xA5;
    const Bytes record = EncodeConfig(config);
    EXPECT_EQ(record[f.offset], 0xA5) << f.name;
    *f.field = before;
  }
}

TEST(EncodeConfig, StringsAreLengthPrefixedWith255Characters) {
  ConfigSpec config;
  config.external_viewer = "";
  // 255 characters is the longest text that fits. With the length at 545 the last character lands
  // at 800, directly before LanguageFile at 801.
  config.chat_command = std::string(255, 'c');
  config.language_file = "LANG\\DUTCH.TXT";
  // Two different bytes make the order visible: the low byte 0x02 is expected at 512 and the high
  // byte 0x01 at 513.
  config.lightbar_y = 0x0102;
  config.filler = Filler::kPattern;
  const Bytes record = EncodeConfig(config);
  EXPECT_EQ(record[0], 0);
  // An empty text writes its length byte alone, so the pattern value 38 is still at index 1.
  EXPECT_EQ(record[1], (1 * 31 + 7) & 0xFF);  // meaningless bytes after an empty text
  EXPECT_EQ(record[545], 255);
  EXPECT_EQ(record[800], 'c');
  EXPECT_EQ(GetString(record, 801), "LANG\\DUTCH.TXT");
  EXPECT_EQ(record[512], 0x02);
  EXPECT_EQ(record[513], 0x01);
  // One more character makes 256, which a length byte cannot express, so encoding has to throw.
  config.chat_command += 'c';
  EXPECT_THROW(EncodeConfig(config), std::invalid_argument);
}

}  // namespace
}  // namespace testsupport
