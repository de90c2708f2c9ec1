/*
 * Checks the file base writers against offsets and bytes spelled out by hand, so that an error in
 * an encoder cannot hide in the expectation. Single records come first, compared field by field
 * through ExpectFields. Whole files follow: how the two numbering modes lay out areas and groups,
 * and how headers point into the description text. Overlong names and impossible positions must
 * throw.
 */
#include "testsupport/filebase_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

using namespace std::string_literals;

// One field of a record: where it starts and the bytes it must hold.
struct Field {
  // Used only in failure messages, to tell which field differs.
  const char* name;
  std::size_t offset;
  Bytes expected;
};

// Compares each field's slice of the record with its expected bytes. The bounds check must come
// first, since the slice is cut with raw iterators. ASSERT_LE leaves only this helper, so the
// calling test goes on after it fails.
void ExpectFields(const Bytes& record, const std::vector<Field>& fields) {
  for (const Field& field : fields) {
    ASSERT_LE(field.offset + field.expected.size(), record.size()) << field.name;
    const Bytes actual(record.begin() + static_cast<std::ptrdiff_t>(field.offset),
                       record.begin() + static_cast<std::ptrdiff_t>(field.offset + field.expected.size()));
    EXPECT_EQ(actual, field.expected) << field.name << " at offset " << field.offset;
  }
}

// Builds the expected bytes of a length-prefixed string. The length is passed separately instead
// of being taken from the text, so each test states the byte it wants: Text(6, "SECRET") is 6
// followed by six characters.
Bytes Text(std::uint8_t length, const std::string& text) {
  Bytes bytes;
  bytes.reserve(1 + text.size());
  bytes.push_back(length);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

TEST(EncodeAreaRecord, PutsEveryFieldAtItsOffset) {
  AreaSpec area;
  area.name = "Utilities";
  area.path = "C:\\FILES\\UTILS\\";
  area.minimum_age = 18;
  // The two bytes of this word differ, so a writer that swapped low and high would be caught.
  area.group = 0x0203;
  area.list_security = 0x1234;
  area.alt_groups = {5, 0x0607, 65535};
  const Bytes record = EncodeAreaRecord(area, 0x0A0B);
  ASSERT_EQ(record.size(), 168u);
  ExpectFields(record, {
                           {"AreaNumber", 0, {0x0B, 0x0A}},
                           {"AreaName", 4, Text(9, "Utilities")},
                           {"FilePath", 46, Text(15, "C:\\FILES\\UTILS\\")},
                           {"MinimumAge", 109, {18}},
                           {"AreaGroup", 111, {0x03, 0x02}},
                           {"ListSecurity", 128, {0x34, 0x12}},
                           {"AltGroups", 148, {5, 0, 0x07, 0x06, 0xFF, 0xFF}},
                       });
  // Nothing else is written: a zero filler leaves every other byte zero.
  std::size_t nonzero = 0;
  // Counts the nonzero bytes of the whole record, which catches stray writes between the fields
  // listed above. The sum follows their order: number 2, name 1 + 9, path 1 + 15, age 1, group 2,
  // security 2, alternate groups 5.
  for (std::uint8_t b : record) nonzero += b != 0;
  EXPECT_EQ(nonzero, 2u + 10 + 16 + 1 + 2 + 2 + 5);  // alt group 5 has a zero high byte
}

// A 41-character name fills offsets 5 to 45 and ends right before the path's length byte at 46;
// the 62-character path ends at 108. One more character in the name would run into the path, so
// the encoder must throw.
TEST(EncodeAreaRecord, NamesUpToTheirFieldAndNoFurther) {
  AreaSpec area;
  area.name = std::string(41, 'N');
  area.path = std::string(62, 'P');
  const Bytes record = EncodeAreaRecord(area, 1);
  EXPECT_EQ(record[4], 41);
  EXPECT_EQ(record[45], 'N');
  EXPECT_EQ(record[46], 62);
  EXPECT_EQ(record[108], 'P');
  area.name += 'N';
  EXPECT_THROW(EncodeAreaRecord(area, 1), std::invalid_argument);
}

TEST(EncodeAreaRecord, PatternFillerStaysInTheBytesNoFieldCovers) {
  AreaSpec area;
  area.name = "A";
  area.filler = Filler::kPattern;
  // Patches are laid on after the fields, so 200 replaces the length 1 written for "A" while the
  // character at offset 5 stays.
  area.patches = {{4, {200}}};  // a length byte beyond the field's capacity
  const Bytes record = EncodeAreaRecord(area, 1);
  EXPECT_EQ(record[2], (2 * 31 + 7) & 0xFF);  // offsets 2 and 3 belong to no field
  EXPECT_EQ(record[6], (6 * 31 + 7) & 0xFF);  // after the one-character name
  EXPECT_EQ(record[4], 200);
  EXPECT_EQ(record[5], 'A');
}

TEST(EncodeGroupRecord, PutsEveryFieldAtItsOffset) {
  GroupSpec group;
  // The longest name allowed: its length byte is at 2 and its characters end at 42, directly
  // before the security word at 43.
  group.name = std::string(40, 'G');
  group.security = 0xBEEF;
  const Bytes record = EncodeGroupRecord(group, 7);
  ASSERT_EQ(record.size(), 153u);
  ExpectFields(record, {
                           {"GroupNumber", 0, {7, 0}},
                           {"GroupName", 2, Text(40, std::string(40, 'G'))},
                           {"GroupSecurity", 43, {0xEF, 0xBE}},
                       });
}

TEST(EncodeFilesRa, StoredWordModeKeepsOrderAndNumbersAsGiven) {
  std::vector<AreaSpec> areas(3);
  areas[0].number = 7;
  areas[1].number = 3;
  areas[2].number = 7;  // a second record for one area number
  // An explicit stored_number wins over number, so the third record carries 9 and not 7.
  areas[2].stored_number = 9;
  const Bytes file = EncodeFilesRa(areas, Numbering::kStoredWord);
  ASSERT_EQ(file.size(), 3 * 168u);
  EXPECT_EQ(GetU16(file, 0), 7);
  EXPECT_EQ(GetU16(file, 168), 3);
  EXPECT_EQ(GetU16(file, 2 * 168), 9);
}

TEST(EncodeFilesRa, RecordPositionModePlacesAreasByNumberAndFillsGaps) {
  std::vector<AreaSpec> areas(3);
  areas[0].number = 4;
  areas[0].name = "Four";
  areas[1].number = 1;
  areas[1].name = "One";
  areas[2].number = 2;
  areas[2].name = "Two";
  areas[2].stored_number = 4;  // the word lies: position decides
  const Bytes file = EncodeFilesRa(areas, Numbering::kRecordPosition);
  // The highest number, 4, sets the file's length, although only three areas are given. It is
  // asserted because the reads below index up to the fourth record.
  ASSERT_EQ(file.size(), 4 * 168u);
  EXPECT_EQ(GetString(file, 4), "One");
  EXPECT_EQ(GetU16(file, 0), 0);  // no word written unless asked for
  EXPECT_EQ(GetString(file, 168 + 4), "Two");
  EXPECT_EQ(GetU16(file, 168), 4);
  // Parentheses matter in Bytes(168, 0): they make 168 zero bytes, where braces would make a list
  // of two values.
  EXPECT_EQ(Bytes(file.begin() + 2 * 168, file.begin() + 3 * 168), Bytes(168, 0));  // unused slot 3
  EXPECT_EQ(GetString(file, 3 * 168 + 4), "Four");
}

TEST(EncodeFilesRa, RecordPositionModeRefusesTwoAreasForOnePosition) {
  // Both areas keep the default number 1, so they claim the same position.
  std::vector<AreaSpec> areas(2);
  EXPECT_THROW(EncodeFilesRa(areas, Numbering::kRecordPosition), std::invalid_argument);
  // Positions start at 1, so an area numbered 0 has no place in the file and is refused even
  // without a duplicate.
  areas[0].number = 0;
  areas[1].number = 1;
  EXPECT_THROW(EncodeFilesRa(areas, Numbering::kRecordPosition), std::invalid_argument);
}

TEST(EncodeFgroupsRa, NumbersLikeFilesRa) {
  std::vector<GroupSpec> groups(2);
  groups[0].number = 2;
  groups[0].name = "Two";
  groups[1].number = 5;
  groups[1].name = "Five";
  const Bytes by_position = EncodeFgroupsRa(groups, Numbering::kRecordPosition);
  // Groups 2 and 5 make five records by position, with 1, 3 and 4 as gaps. "Five" is therefore
  // read at 4 * 153, while the stored-word file below holds just two records.
  ASSERT_EQ(by_position.size(), 5 * 153u);
  EXPECT_EQ(GetString(by_position, 153 + 2), "Two");
  EXPECT_EQ(GetString(by_position, 4 * 153 + 2), "Five");
  const Bytes stored = EncodeFgroupsRa(groups, Numbering::kStoredWord);
  ASSERT_EQ(stored.size(), 2 * 153u);
  EXPECT_EQ(GetU16(stored, 153), 5);
}

TEST(EncodeFileHeader, PutsEveryFieldAtItsOffset) {
  FileSpec file;
  file.name = "ABCDEFGH.ZIP";
  // A negative size shows that the field is written as signed 32-bit two's complement: -2 becomes
  // FE FF FF FF.
  file.size = -2;
  // Packs to 0x20656000. The date word is (1996 - 1980) << 9 | 3 << 5 | 5 = 0x2065 and the time
  // word is 12 << 11 = 0x6000; stored low byte first, that is 00 60 65 20.
  file.date = DosDateTime{1996, 3, 5, 12, 0, 0};
  file.download_count = 0x0102;
  file.byte_71 = 0x5A;
  file.text_72 = "SECRET";
  file.word_168 = 0x0304;
  const Bytes record = EncodeFileHeader(file, 0x11223344);
  ASSERT_EQ(record.size(), 194u);
  ExpectFields(record, {
                           {"FileName", 0, Text(12, "ABCDEFGH.ZIP")},
                           {"FileSize", 13, {0xFE, 0xFF, 0xFF, 0xFF}},
                           {"FileDate", 61, {0x00, 0x60, 0x65, 0x20}},
                           {"DownloadCount", 69, {0x02, 0x01}},
                           {"byte 71", 71, {0x5A}},
                           {"string 72", 72, Text(6, "SECRET")},
                           {"word 168", 168, {0x04, 0x03}},
                           {"DescPtr", 170, {0x44, 0x33, 0x22, 0x11}},
                       });
}

TEST(EncodeFileHeader, RawOverridesWinAndSizeComesFromContent) {
  FileSpec file;
  file.name = "A";
  // With size unset, the header takes the length of the content, 5.
  file.content = "12345";
  file.raw_date = 0xDEADBEEF;
  file.desc_ptr = 999999;
  // The 0 passed here is the computed pointer, which the desc_ptr of the FileSpec must override.
  const Bytes record = EncodeFileHeader(file, 0);
  EXPECT_EQ(GetU32(record, 13), 5u);
  EXPECT_EQ(GetU32(record, 61), 0xDEADBEEFu);
  EXPECT_EQ(GetU32(record, 170), 999999u);
  // Thirteen characters, one more than the name field holds.
  file.name = "ABCDEFGHI.ZIP";
  EXPECT_THROW(EncodeFileHeader(file, 0), std::invalid_argument);
}

TEST(EncodeAreaFiles, JoinsLinesWithCrLfEndsWithNulAndPointsEachHeaderAtItsText) {
  std::vector<FileSpec> files(4);
  files[0].name = "ONE.TXT";
  files[0].description = {"ABC", "DEF"};
  files[1].name = "EMPTY.TXT";  // no lines: a lone NUL
  files[2].name = "RAW.TXT";
  files[2].raw_description = "XY\r"s;  // no NUL: runs to the next description
  files[3].name = "LAST.TXT";
  files[3].description = {"Z", ""};  // a trailing empty line: ends in CR LF NUL
  const AreaFileBytes area = EncodeAreaFiles(files);
  // The s suffix keeps the embedded NULs; a plain literal would end at the first one when turned
  // into a string_view.
  EXPECT_EQ(area.text_file, ToBytes("ABC\r\nDEF\0\0XY\rZ\r\n\0"s));
  // "ABC", CR LF, "DEF" and NUL take 9 bytes, the lone NUL 1 and the raw text 3, which gives the
  // starts 0, 9, 10 and 13.
  EXPECT_EQ(area.desc_ptrs, (std::vector<std::uint32_t>{0, 9, 10, 13}));
  ASSERT_EQ(area.header_file.size(), 4 * 194u);
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(GetU32(area.header_file, i * 194 + 170), area.desc_ptrs[i]) << files[i].name;
    EXPECT_EQ(GetString(area.header_file, i * 194), files[i].name);
  }
}

// An overridden pointer changes only the header. The description is still laid out, so the files
// after it keep their usual offsets, and raw descriptions get no NUL added.
TEST(EncodeAreaFiles, DamagedPointersAndLongDescriptions) {
  std::vector<FileSpec> files(3);
  files[0].name = "BEYOND.ZIP";
  files[0].description = {"never read"};
  files[0].desc_ptr = 1u << 30;  // beyond the end of the text file
  files[1].name = "FULL.TXT";
  files[1].raw_description = std::string(2048, 'x');  // exactly the most the door reads, no NUL
  files[2].name = "NONUL.TXT";
  files[2].raw_description = "tail";  // ends at the end of the file
  const AreaFileBytes area = EncodeAreaFiles(files);
  EXPECT_EQ(GetU32(area.header_file, 170), 1u << 30);
  EXPECT_EQ(area.desc_ptrs[1], 11u);  // "never read" and its NUL still take their place
  EXPECT_EQ(GetU32(area.header_file, 194 + 170), 11u);
  EXPECT_EQ(area.text_file.size(), 11u + 2048 + 4);
  // The last byte is the l of "tail", so no NUL was appended at the end of the file.
  EXPECT_EQ(area.text_file.back(), 'l');
}

TEST(EncodeAreaFiles, ManyHeadersFollowEachOtherWithoutAFileHeader) {
  std::vector<FileSpec> files(1200);
  // Names count from 1 while the index counts from 0, so the header at index 999 belongs to
  // F1000.DAT.
  for (std::size_t i = 0; i < files.size(); ++i) files[i].name = "F" + std::to_string(i + 1) + ".DAT";
  const AreaFileBytes area = EncodeAreaFiles(files);
  ASSERT_EQ(area.header_file.size(), 1200 * 194u);
  EXPECT_EQ(GetString(area.header_file, 999 * 194), "F1000.DAT");
  // The 1199 files before the last each add a single NUL, so its description starts at offset
  // 1199.
  EXPECT_EQ(GetU32(area.header_file, 1199 * 194 + 170), 1199u);  // one NUL per empty description
}

TEST(FileBaseNames, NumberInDecimalWithoutPadding) {
  EXPECT_EQ(HeaderFileName(7), "HDR\\FDB7.HDR");
  EXPECT_EQ(HeaderFileName(120), "HDR\\FDB120.HDR");
  // The largest number a 16-bit area number can hold, written with all five digits.
  EXPECT_EQ(TextFileName(65535), "TXT\\FDB65535.TXT");
}

}  // namespace
}  // namespace testsupport
