/*
 * Builds the bytes of the session record and the tag list from plain structs. Each encoder makes a
 * record of fixed size, puts the fields at their offsets and lays the caller's patches over the
 * result. TagSpecFor derives a tag from a file's header data, and EncodeTagList joins the encoded
 * tags.
 */
#include "testsupport/session_writer.h"

namespace testsupport {
namespace {

// EXITINFO.BBS. The caller's user record starts at offset 241; the fields
// below from 241 to 1256 lie in it.
constexpr std::size_t kBaudRateOffset = 0;
// Strings carry a length byte before their characters: 241 + 1 + 35 = 277, exactly where the
// location begins.
constexpr std::size_t kUserNameOffset = 241;
constexpr std::size_t kUserLocationOffset = 277;
constexpr std::size_t kLastCallDateOffset = 666;
constexpr std::size_t kSecurityLevelOffset = 691;
constexpr std::size_t kMinutesUsedOffset = 721;
constexpr std::size_t kBirthDateOffset = 1137;
constexpr std::size_t kDateFormatOffset = 1157;
constexpr std::size_t kFileAreaOffset = 1196;
constexpr std::size_t kFileGroupOffset = 1199;
constexpr std::size_t kMinutesLeftOffset = 1293;
constexpr std::size_t kDownloadLimitOffset = 1305;

constexpr std::size_t kUserNameCapacity = 35;
constexpr std::size_t kUserLocationCapacity = 25;
constexpr std::size_t kDateCapacity = 8;

// TAGLIST.RA.
constexpr std::size_t kTagNameOffset = 0;
// The name's length byte and 12 characters fill 0 to 12; this string's length byte and 15
// characters then fill 13 to 28, up to the single byte at 29.
constexpr std::size_t kTagText13Offset = 13;
constexpr std::size_t kTagByte29Offset = 29;
constexpr std::size_t kTagAreaOffset = 30;
constexpr std::size_t kTagRecordOffset = 32;
constexpr std::size_t kTagSizeOffset = 34;
constexpr std::size_t kTagDateOffset = 38;
// Written as four bytes, 42 to 45; the last four of the 50 keep the zeros the record starts with.
constexpr std::size_t kTagWord42Offset = 42;

}  // namespace

Bytes EncodeExitInfo(const ExitInfoSpec& info) {
  // The filler goes in first, so it survives only where no field is written.
  Bytes record = FilledRecord(kExitInfoSize, info.filler);
  PutU16(record, kBaudRateOffset, info.baud_rate);
  PutString(record, kUserNameOffset, info.user_name, kUserNameCapacity);
  PutString(record, kUserLocationOffset, info.user_location, kUserLocationCapacity);
  PutString(record, kLastCallDateOffset, info.last_call_date, kDateCapacity);
  PutU16(record, kSecurityLevelOffset, info.security_level);
  PutI16(record, kMinutesUsedOffset, info.minutes_used);
  PutString(record, kBirthDateOffset, info.birth_date, kDateCapacity);
  PutU8(record, kDateFormatOffset, info.date_format);
  PutU16(record, kFileAreaOffset, info.file_area);
  PutU16(record, kFileGroupOffset, info.file_group);
  PutU16(record, kMinutesLeftOffset, info.minutes_left);
  PutU16(record, kDownloadLimitOffset, info.download_limit);
  // Patches come last so that a test can overwrite encoded fields, for instance with values the
  // struct cannot express.
  ApplyPatches(record, info.patches);
  return record;
}

TagSpec TagSpecFor(const FileSpec& file, std::uint16_t area, std::uint16_t record) {
  TagSpec tag;
  tag.name = file.name;
  tag.text_13 = file.text_72;
  tag.byte_29 = file.byte_71;
  tag.area = area;
  tag.record = record;
  tag.size = HeaderFileSize(file);
  tag.date = HeaderFileDate(file);
  tag.word_42 = file.word_168;
  return tag;
}

Bytes EncodeTagEntry(const TagSpec& tag) {
  Bytes record(kTagEntrySize, 0);
  PutString(record, kTagNameOffset, tag.name, kFileNameCapacity);
  PutString(record, kTagText13Offset, tag.text_13, kHeaderTextCapacity);
  PutU8(record, kTagByte29Offset, tag.byte_29);
  PutU16(record, kTagAreaOffset, tag.area);
  PutU16(record, kTagRecordOffset, tag.record);
  PutI32(record, kTagSizeOffset, tag.size);
  PutU32(record, kTagDateOffset, tag.date);
  PutU32(record, kTagWord42Offset, tag.word_42);
  ApplyPatches(record, tag.patches);
  return record;
}

// Entry n, counted from 0, starts at byte n * 50, and no tags give an empty file.
Bytes EncodeTagList(const std::vector<TagSpec>& tags) {
  Bytes file;
  for (const TagSpec& tag : tags) {
    const Bytes record = EncodeTagEntry(tag);
    file.insert(file.end(), record.begin(), record.end());
  }
  return file;
}

}  // namespace testsupport
