/*
 * Checks the encoders for the two session files byte by byte. Each test fills a spec, encodes it
 * and compares the result with offsets and bytes written out by hand, so a mistake in the
 * encoder's layout can't hide behind a shared constant. Whole-layout tests go through a table of
 * expected fields; the others read single values back with the byte helpers.
 */
#include "testsupport/session_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace testsupport {
namespace {

struct Field {
  const char* name;
  std::size_t offset;
  Bytes expected;
};

// The bounds check comes first because the copy below would otherwise run past a short record.
// ASSERT_LE leaves only this function, so the calling test goes on after it.
void ExpectFields(const Bytes& record, const std::vector<Field>& fields) {
  for (const Field& field : fields) {
    ASSERT_LE(field.offset + field.expected.size(), record.size()) << field.name;
    const Bytes actual(record.begin() + static_cast<std::ptrdiff_t>(field.offset),
                       record.begin() + static_cast<std::ptrdiff_t>(field.offset + field.expected.size()));
    EXPECT_EQ(actual, field.expected) << field.name << " at offset " << field.offset;
  }
}

// Builds a length byte followed by the characters, without padding: "A.ZIP" gives 05h and five
// letters. A comparison with it therefore says nothing about the unused rest of a field.
Bytes Text(const std::string& text) {
  Bytes bytes;
  bytes.reserve(1 + text.size());
  bytes.push_back(static_cast<std::uint8_t>(text.size()));
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

TEST(EncodeExitInfo, PutsEveryFieldAtItsOffset) {
  ExitInfoSpec info;
  info.baud_rate = 38400;
  // The longest name allowed: its length byte at 241 and 35 characters end at 276, right before
  // UserLocation at 277, so an overrun by either field would show.
  info.user_name = std::string(35, 'U');
  info.user_location = "Somewhere";
  info.last_call_date = "01-02-97";
  info.security_level = 0x1234;
  // A negative value checks the two's complement form: -3 is FFFDh, stored low byte first as FD
  // FF.
  info.minutes_used = -3;
  info.birth_date = "07-04-70";
  info.date_format = 3;
  info.file_area = 0x0105;
  info.file_group = 0x0206;
  info.minutes_left = 65535;
  info.download_limit = 5120;
  const Bytes record = EncodeExitInfo(info);
  ASSERT_EQ(record.size(), 2363u);
  ExpectFields(record, {
                           {"BaudRate", 0, {0x00, 0x96}},
                           {"UserName", 241, Text(std::string(35, 'U'))},
                           {"UserLocation", 277, Text("Somewhere")},
                           {"LastCallDate", 666, Text("01-02-97")},
                           {"SecurityLevel", 691, {0x34, 0x12}},
                           {"MinutesUsed", 721, {0xFD, 0xFF}},
                           {"BirthDate", 1137, Text("07-04-70")},
                           {"DateFormat", 1157, {3}},
                           {"FileArea", 1196, {0x05, 0x01}},
                           {"FileGroup", 1199, {0x06, 0x02}},
                           {"MinutesLeft", 1293, {0xFF, 0xFF}},
                           {"DownloadLimit", 1305, {0x00, 0x14}},
                       });
  // The user record's own offsets: UserName at 0, BirthDate at 896, FileGroup at 958.
  EXPECT_EQ(record[241 + 0], 35);
  EXPECT_EQ(record[241 + 896], 8);
  EXPECT_EQ(record[241 + 958], 0x06);
}

TEST(EncodeExitInfo, PatternFillsWhatTheDoorDoesNotRead) {
  ExitInfoSpec info;
  info.filler = Filler::kPattern;
  const Bytes record = EncodeExitInfo(info);
  // These offsets lie just after BaudRate, just before UserName, further in, and on the record's
  // last byte. At 240, for example, 240 * 31 + 7 = 7447, whose low byte is 17h.
  for (const std::size_t offset : {std::size_t{2}, std::size_t{240}, std::size_t{1256}, std::size_t{2362}}) {
    EXPECT_EQ(record[offset], static_cast<std::uint8_t>((offset * 31 + 7) & 0xFF)) << offset;
  }
  EXPECT_EQ(GetString(record, 241), "Test Caller");
}

TEST(EncodeExitInfo, RefusesTextsLongerThanTheirFields) {
  ExitInfoSpec info;
  // One character over the limit of 25, the smallest length that must throw.
  info.user_location = std::string(26, 'L');
  EXPECT_THROW(EncodeExitInfo(info), std::invalid_argument);
}

TEST(EncodeTagEntry, PutsEveryFieldAtItsOffsetAndZeroesTheTail) {
  TagSpec tag;
  tag.name = "DEMO.ZIP";
  // Fills its field completely: the length byte at 13 and 15 characters end at 28, directly before
  // the copied byte at 29.
  tag.text_13 = std::string(15, 'p');
  tag.byte_29 = 0x81;
  tag.area = 0x0102;
  tag.record = 0x0304;
  tag.size = 102400;
  tag.date = 0x20656000;
  tag.word_42 = 0x0000ABCD;
  const Bytes record = EncodeTagEntry(tag);
  ASSERT_EQ(record.size(), 50u);
  ExpectFields(record, {
                           {"TagName", 0, Text("DEMO.ZIP")},
                           {"copied string", 13, Text(std::string(15, 'p'))},
                           {"copied byte", 29, {0x81}},
                           {"TagArea", 30, {0x02, 0x01}},
                           {"TagRecord", 32, {0x04, 0x03}},
                           {"TagSize", 34, {0x00, 0x90, 0x01, 0x00}},
                           {"TagDate", 38, {0x00, 0x60, 0x65, 0x20}},
                           {"copied word", 42, {0xCD, 0xAB, 0x00, 0x00}},
                           {"tail", 46, {0, 0, 0, 0}},
                       });
}

TEST(TagSpecFor, CopiesWhatTheDoorCopiesFromTheHeader) {
  FileSpec file;
  file.name = "README.TXT";
  file.size = 1500;
  file.date = DosDateTime{1996, 3, 5, 12, 0, 0};
  file.byte_71 = 9;
  file.text_72 = "pw";
  // With the top bit set, a sign-extending conversion would give FFFFFFFFh and be caught below.
  file.word_168 = 0xFFFF;
  const TagSpec tag = TagSpecFor(file, 3, 17);
  const Bytes record = EncodeTagEntry(tag);
  EXPECT_EQ(GetString(record, 0), "README.TXT");
  EXPECT_EQ(GetString(record, 13), "pw");
  EXPECT_EQ(record[29], 9);
  EXPECT_EQ(GetU16(record, 30), 3);
  EXPECT_EQ(GetU16(record, 32), 17);
  EXPECT_EQ(GetU32(record, 34), 1500u);
  // The date half is (1996 - 1980) << 9 | 3 << 5 | 5 = 2065h, the time half 12 << 11 = 6000h.
  EXPECT_EQ(GetU32(record, 38), 0x20656000u);
  EXPECT_EQ(GetU32(record, 42), 0x0000FFFFu);  // widened with a zero high half
}

TEST(EncodeTagList, RecordsFollowInTheGivenOrder) {
  TagSpec a, b;
  a.name = "A.ZIP";
  b.name = "B.ZIP";
  const Bytes file = EncodeTagList({a, b});
  ASSERT_EQ(file.size(), 100u);
  EXPECT_EQ(GetString(file, 0), "A.ZIP");
  EXPECT_EQ(GetString(file, 50), "B.ZIP");
  EXPECT_TRUE(EncodeTagList({}).empty());
}

}  // namespace
}  // namespace testsupport
