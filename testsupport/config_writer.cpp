/*
 * Turns a ConfigSpec into the fixed-size configuration record. EncodeConfig starts from a filled
 * record, writes the strings, words and single bytes at their offsets, and lays the raw patches
 * over the result. A string over 255 characters or a patch past the end makes it throw, so no
 * partial record is returned.
 */
#include "testsupport/config_writer.h"

namespace testsupport {
namespace {

// A string field takes 256 bytes, its length byte and 255 characters. That puts the first word at
// 512, and the steps from 545 to 801 and from 801 to 1057 follow the same rule.
constexpr std::size_t kExternalViewerOffset = 0;
constexpr std::size_t kFileBaseDirOffset = 256;
constexpr std::size_t kLightbarYOffset = 512;
constexpr std::size_t kAreaStatusYOffset = 514;
constexpr std::size_t kTimeStatusYOffset = 516;
constexpr std::size_t kMessageYOffset = 518;
constexpr std::size_t kDescStartYOffset = 520;
constexpr std::size_t kDescEndYOffset = 522;
constexpr std::size_t kColoursOffset = 524;  // 20 colour bytes and TagChar, 524 to 544
constexpr std::size_t kChatCommandOffset = 545;
constexpr std::size_t kLanguageFileOffset = 801;
constexpr std::size_t kRaVersionOffset = 1057;

}  // namespace

Bytes EncodeConfig(const ConfigSpec& config) {
  // The filler has to go in first, because it covers the whole record. What remains of it
  // afterwards is the space behind each string's text.
  Bytes record = FilledRecord(kConfigSize, config.filler);
  PutString(record, kExternalViewerOffset, config.external_viewer, kConfigStringCapacity);
  PutString(record, kFileBaseDirOffset, config.file_base_dir, kConfigStringCapacity);
  PutU16(record, kLightbarYOffset, config.lightbar_y);
  PutU16(record, kAreaStatusYOffset, config.area_status_y);
  PutU16(record, kTimeStatusYOffset, config.time_status_y);
  PutU16(record, kMessageYOffset, config.message_y);
  PutU16(record, kDescStartYOffset, config.desc_start_y);
  PutU16(record, kDescEndYOffset, config.desc_end_y);
  // The colour bytes and TagChar follow each other without gaps, in this order.
  const std::uint8_t bytes[] = {
      config.side_chars_color,
      config.status_back_color,
      config.status_text_color,
      config.status_high_color,
      config.lightbar_active_fg,
      config.lightbar_active_bg,
      config.lightbar_inactive_fg,
      config.lightbar_inactive_bg,
      config.message_color,
      config.file_name_color,
      config.tagbar_fg,
      config.tagbar_bg,
      config.file_size_color,
      config.download_count_color,
      config.description_color,
      config.tag_char_color,
      config.help_color,
      config.help_high_color,
      config.global_text_color,
      config.user_input_color,
      config.tag_char,
  };
  // 545 - 524 = 21 bytes. Adding or dropping an entry stops the build, but two swapped entries
  // would pass, so the order needs care.
  static_assert(sizeof(bytes) == kChatCommandOffset - kColoursOffset);
  for (std::size_t i = 0; i < sizeof(bytes); ++i) PutU8(record, kColoursOffset + i, bytes[i]);
  PutString(record, kChatCommandOffset, config.chat_command, kConfigStringCapacity);
  PutString(record, kLanguageFileOffset, config.language_file, kConfigStringCapacity);
  PutU8(record, kRaVersionOffset, config.ra_version);
  // Patches come last so that they can override any field, including length bytes.
  ApplyPatches(record, config.patches);
  return record;
}

}  // namespace testsupport
