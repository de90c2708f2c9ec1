/*
 * Checks the record decoders, the numbering rule, the date value and the path builders against
 * bytes laid out by hand. The Put helpers write strings, words and longs into a record, mostly at
 * literal offsets rather than the record's own constants, so a shifted constant makes a test fail
 * instead of moving both sides together.
 */
#include "door/filebase/file_base_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door/filebase/file_base_paths.h"

namespace kelvane {
namespace {

// The length byte is given apart from the text, so the two may disagree. Nothing is
// bounds-checked: offset + 1 + text.size() must stay within the record.
template <typename Record>
void PutString(Record& record, std::size_t offset, std::uint8_t length_byte, std::string_view text) {
  record.bytes[offset] = length_byte;
  std::memcpy(record.bytes.data() + offset + 1, text.data(), text.size());
}

// Splits the value by shifts, low byte first, rather than calling the helpers the decoders rely
// on, so a byte-order mistake there cannot cancel itself out.
void PutWord(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLong(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Fills only the date half and leaves the time bits zero for the caller to set with OR. The year
// must lie between 1980 and 2107 to fit its seven bits.
std::uint32_t PackedDate(int year, int month, int day) {
  return static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16;
}

TEST(AreaRecordTest, DecodesEveryFieldAtItsOffset) {
  AreaRecord area;
  // The two bytes differ, so reading them in the wrong order would give 0x0201.
  PutWord(area.bytes, 0, 0x0102);
  PutString(area, 4, 9, "Utilities");
  PutString(area, 46, 15, "C:\\FILES\\UTILS\\");
  area.bytes[109] = 18;
  PutWord(area.bytes, 111, 5);
  PutWord(area.bytes, 128, 100);
  PutWord(area.bytes, 148, 3);
  PutWord(area.bytes, 150, 0xFFFF);
  PutWord(area.bytes, 152, 7);

  EXPECT_EQ(area.AreaNumber(), 0x0102);
  EXPECT_EQ(area.AreaName(), "Utilities");
  EXPECT_EQ(area.FilePath(), "C:\\FILES\\UTILS\\");
  EXPECT_EQ(area.MinimumAge(), 18);
  EXPECT_EQ(area.AreaGroup(), 5);
  EXPECT_EQ(area.ListSecurity(), 100);
  EXPECT_EQ(area.AltGroup(0), 3);
  EXPECT_EQ(area.AltGroup(1), 0xFFFF);
  EXPECT_EQ(area.AltGroup(2), 7);
  // One past the last group: the guard answers 0.
  EXPECT_EQ(area.AltGroup(3), 0);
}

TEST(AreaRecordTest, SettingTheNameLeavesTheBytesBehindIt) {
  AreaRecord area;
  PutString(area, 4, 5, "ABCDE");
  // An empty name changes the length byte alone, so the old letters stay behind it.
  area.SetAreaName("");
  EXPECT_EQ(area.AreaName(), "");
  EXPECT_EQ(area.bytes[5], 'A');
  // Sixty characters are cut to 41, which fill bytes 5 to 45 and stop just short of the path field
  // at 46.
  area.SetAreaName(std::string(60, 'x'));
  EXPECT_EQ(area.AreaName(), std::string(41, 'x'));
  EXPECT_EQ(area.bytes[46], 0) << "the path's length byte is not overwritten";
}

TEST(GroupRecordTest, DecodesItsFields) {
  GroupRecord group;
  PutWord(group.bytes, 0, 12);
  PutString(group, 2, 3, "ABC");
  PutWord(group.bytes, 43, 250);
  EXPECT_EQ(group.GroupNumber(), 12);
  EXPECT_EQ(group.GroupName(), "ABC");
  EXPECT_EQ(group.GroupSecurity(), 250);
}

TEST(FileHeaderTest, DecodesItsFields) {
  FileHeader header;
  PutString(header, 0, 12, "LONGNAME.ZIP");
  PutLong(header.bytes, 13, 123456789);
  // The added 0x6000 is a time of 12:00, which FileDate must return along with the date.
  PutLong(header.bytes, 61, PackedDate(1996, 3, 5) | 0x6000);
  PutWord(header.bytes, 69, 1234);
  // The top bit is set, so a signed reading would turn this offset negative.
  PutLong(header.bytes, 170, 0xFFFFFFF0u);
  EXPECT_EQ(header.FileName(), "LONGNAME.ZIP");
  EXPECT_EQ(header.FileSize(), 123456789);
  EXPECT_EQ(header.FileDate(), PackedDate(1996, 3, 5) | 0x6000);
  EXPECT_EQ(header.DownloadCount(), 1234);
  EXPECT_EQ(header.DescPtr(), 0xFFFFFFF0u);

  PutLong(header.bytes, 13, static_cast<std::uint32_t>(-5000));
  EXPECT_EQ(header.FileSize(), -5000);
}

// A length byte claiming more characters than the field holds reads as the
// whole field and never reaches the next one.
TEST(StringFieldTest, LengthBytesAreClampedToTheirField) {
  struct Case {
    const char* field;
    std::size_t offset;
    std::size_t capacity;
  };
  const Case cases[] = {
      {"AreaName", AreaRecord::kAreaNameOffset, 41},
      {"FilePath", AreaRecord::kFilePathOffset, 62},
  };
  for (const Case& c : cases) {
    AreaRecord area;
    // Every byte is a letter, so a read past the field would show up as a longer text.
    area.bytes.fill('z');
    area.bytes[c.offset] = 255;
    const std::string text = c.offset == AreaRecord::kAreaNameOffset ? area.AreaName() : area.FilePath();
    EXPECT_EQ(text.size(), c.capacity) << c.field;
  }
  GroupRecord group;
  // The fill also serves as the length byte: 'g' is 103, well over the 40 characters the name can
  // hold.
  group.bytes.fill('g');
  EXPECT_EQ(group.GroupName().size(), 40u);
  FileHeader header;
  header.bytes.fill('f');
  header.bytes[0] = 200;
  EXPECT_EQ(header.FileName(), std::string(12, 'f'));
}

TEST(NumberingTest, PositionModeOverwritesTheStoredWord) {
  AreaRecord area;
  PutWord(area.bytes, 0, 77);
  NumberAreaRecord(area, 3, 0);
  EXPECT_EQ(area.AreaNumber(), 3);

  AreaRecord stored;
  PutWord(stored.bytes, 0, 77);
  NumberAreaRecord(stored, 3, 1);
  EXPECT_EQ(stored.AreaNumber(), 77);
  NumberAreaRecord(stored, 3, 2);
  EXPECT_EQ(stored.AreaNumber(), 77) << "any non-zero version takes the stored word";

  GroupRecord group;
  PutWord(group.bytes, 0, 9);
  NumberGroupRecord(group, 2, 0);
  EXPECT_EQ(group.GroupNumber(), 2);
  // The record still carries the 2 written above; with a non-zero version, position 5 is ignored.
  NumberGroupRecord(group, 5, 1);
  EXPECT_EQ(group.GroupNumber(), 2);
}

TEST(FileDateValueTest, CountsYearsFrom1900) {
  struct Case {
    int year, month, day;
    std::int32_t value;
  };
  // The last case has every date bit set: 207 * 10000 + 15 * 100 + 31 = 2071531, though no
  // calendar has a month 15.
  const Case cases[] = {
      {1996, 3, 5, 960305},   {2001, 3, 5, 1010305}, {1980, 1, 1, 800101},
      {1999, 12, 31, 991231}, {2000, 1, 1, 1000101}, {2107, 15, 31, 2071531},
  };
  for (const Case& c : cases) {
    FileHeader header;
    // All time bits are set to prove that none of them leaks into the day.
    PutLong(header.bytes, 61, PackedDate(c.year, c.month, c.day) | 0xFFFF);
    EXPECT_EQ(FileDateValue(header), c.value) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(FileBasePathsTest, AreConcatenations) {
  EXPECT_EQ(HeaderPath("C:\\RA\\FILEBASE\\", 7), "C:\\RA\\FILEBASE\\HDR\\FDB7.HDR");
  EXPECT_EQ(HeaderPath("C:\\RA\\FILEBASE\\", 120), "C:\\RA\\FILEBASE\\HDR\\FDB120.HDR");
  EXPECT_EQ(TextPath("C:\\RA\\FILEBASE\\", 65535), "C:\\RA\\FILEBASE\\TXT\\FDB65535.TXT");
  // An empty directory adds no separator, so the path comes out relative.
  EXPECT_EQ(TextPath("", 0), "TXT\\FDB0.TXT");
  EXPECT_EQ(FilesRaPath("C:\\RA\\"), "C:\\RA\\FILES.RA");
  EXPECT_EQ(FGroupsRaPath("C:\\RA\\"), "C:\\RA\\FGROUPS.RA");
}

}  // namespace
}  // namespace kelvane
