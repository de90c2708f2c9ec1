/*
 * Encodes the area and group lists and, for an area, the header file and the description text file
 * that belong together. Area and group records share one layout routine, which either packs them
 * in the given order or places them by position. EncodeAreaFiles walks the files once and builds
 * both outputs side by side, so that each computed description pointer matches the text written
 * for it. In the record encoders patches are applied last and win over the fields.
 */
#include "testsupport/filebase_writer.h"

#include <map>
#include <stdexcept>

namespace testsupport {
namespace {

// FILES.RA record.
constexpr std::size_t kAreaNumberOffset = 0;
constexpr std::size_t kAreaNameOffset = 4;
constexpr std::size_t kFilePathOffset = 46;
constexpr std::size_t kMinimumAgeOffset = 109;
constexpr std::size_t kAreaGroupOffset = 111;
constexpr std::size_t kListSecurityOffset = 128;
constexpr std::size_t kAltGroupsOffset = 148;  // three words

// FGROUPS.RA record.
constexpr std::size_t kGroupNumberOffset = 0;
constexpr std::size_t kGroupNameOffset = 2;
constexpr std::size_t kGroupSecurityOffset = 43;

// HDR\FDBn.HDR record.
constexpr std::size_t kFileNameOffset = 0;
constexpr std::size_t kFileSizeOffset = 13;
constexpr std::size_t kFileDateOffset = 61;
constexpr std::size_t kDownloadCountOffset = 69;
constexpr std::size_t kByte71Offset = 71;
constexpr std::size_t kText72Offset = 72;
constexpr std::size_t kWord168Offset = 168;
constexpr std::size_t kDescPtrOffset = 170;

// Lays the records of FILES.RA or FGROUPS.RA out as `numbering` says;
// encode(record description, word at offset 0) makes one record.
template <typename Record, typename Encode>
Bytes EncodeNumberedFile(const std::vector<Record>& records, Numbering numbering, std::size_t record_size,
                         Encode encode) {
  Bytes file;
  const auto append = [&file](const Bytes& bytes) { file.insert(file.end(), bytes.begin(), bytes.end()); };
  if (numbering == Numbering::kStoredWord) {
    // Records keep the order given, without gaps and without a check for duplicates. An explicit
    // stored_number wins over number, so a test can write a word that disagrees.
    for (const Record& record : records) append(encode(record, record.stored_number.value_or(record.number)));
    return file;
  }
  // The map sorts the records by position, so callers may list them in any order. It holds
  // pointers into records, which outlives it.
  std::map<std::uint16_t, const Record*> by_position;
  for (const Record& record : records) {
    if (record.number == 0) throw std::invalid_argument("record position 0 does not exist; positions start at 1");
    // emplace does not replace an existing key, so a second record for the same position is
    // reported instead of being lost.
    if (!by_position.emplace(record.number, &record).second) {
      throw std::invalid_argument("two records for position " + std::to_string(record.number));
    }
  }
  // The next slot to fill, counted from 1. For records 2 and 3, one empty record is written for
  // slot 1, then both records follow directly.
  std::uint16_t position = 1;
  for (const auto& [number, record] : by_position) {
    // Unused slots are all zero, whatever filler the records themselves use.
    for (; position < number; ++position) append(Bytes(record_size, 0));
    // The position already identifies the record here, so the stored word is 0 unless the
    // description sets one.
    append(encode(*record, record->stored_number.value_or(0)));
    ++position;
  }
  return file;
}

}  // namespace

// An explicit size comes first, even when it disagrees with the content. Without either the size
// is 0.
std::int32_t HeaderFileSize(const FileSpec& file) {
  if (file.size) return *file.size;
  return file.content ? static_cast<std::int32_t>(file.content->size()) : 0;
}

std::uint32_t HeaderFileDate(const FileSpec& file) {
  // raw_date skips PackDosDateTime and its range checks, so it can hold dates that the packer
  // would refuse.
  return file.raw_date ? *file.raw_date : PackDosDateTime(file.date.value_or(kDefaultFileDate));
}

// The number comes from the parameter; area.stored_number is not consulted here, because the
// layout routine has already resolved it.
Bytes EncodeAreaRecord(const AreaSpec& area, std::uint16_t stored_number) {
  Bytes record = FilledRecord(kAreaRecordSize, area.filler);
  PutU16(record, kAreaNumberOffset, stored_number);
  PutString(record, kAreaNameOffset, area.name, kAreaNameCapacity);
  PutString(record, kFilePathOffset, area.path, kFilePathCapacity);
  PutU8(record, kMinimumAgeOffset, area.minimum_age);
  PutU16(record, kAreaGroupOffset, area.group);
  PutU16(record, kListSecurityOffset, area.list_security);
  // The words go to 148, 150 and so on, two bytes apart.
  for (std::size_t i = 0; i < area.alt_groups.size(); ++i) PutU16(record, kAltGroupsOffset + 2 * i, area.alt_groups[i]);
  ApplyPatches(record, area.patches);
  return record;
}

Bytes EncodeGroupRecord(const GroupSpec& group, std::uint16_t stored_number) {
  Bytes record = FilledRecord(kGroupRecordSize, group.filler);
  PutU16(record, kGroupNumberOffset, stored_number);
  PutString(record, kGroupNameOffset, group.name, kGroupNameCapacity);
  PutU16(record, kGroupSecurityOffset, group.security);
  ApplyPatches(record, group.patches);
  return record;
}

Bytes EncodeFilesRa(const std::vector<AreaSpec>& areas, Numbering numbering) {
  return EncodeNumberedFile(areas, numbering, kAreaRecordSize, EncodeAreaRecord);
}

Bytes EncodeFgroupsRa(const std::vector<GroupSpec>& groups, Numbering numbering) {
  return EncodeNumberedFile(groups, numbering, kGroupRecordSize, EncodeGroupRecord);
}

Bytes EncodeDescription(const FileSpec& file) {
  // Raw text is returned as it is, with no terminator added, which allows a description without
  // its closing zero.
  if (file.raw_description) return ToBytes(*file.raw_description);
  Bytes bytes;
  for (std::size_t i = 0; i < file.description.size(); ++i) {
    // The line break goes between lines and not after the last: the lines A and B become 65, 13,
    // 10, 66, 0. An empty description is the single byte 0.
    if (i > 0) {
      bytes.push_back(13);
      bytes.push_back(10);
    }
    bytes.insert(bytes.end(), file.description[i].begin(), file.description[i].end());
  }
  bytes.push_back(0);
  return bytes;
}

Bytes EncodeFileHeader(const FileSpec& file, std::uint32_t desc_ptr) {
  Bytes record = FilledRecord(kFileHeaderSize, file.filler);
  PutString(record, kFileNameOffset, file.name, kFileNameCapacity);
  PutI32(record, kFileSizeOffset, HeaderFileSize(file));
  PutU32(record, kFileDateOffset, HeaderFileDate(file));
  PutU16(record, kDownloadCountOffset, file.download_count);
  PutU8(record, kByte71Offset, file.byte_71);
  PutString(record, kText72Offset, file.text_72, kHeaderTextCapacity);
  PutU16(record, kWord168Offset, file.word_168);
  // A pointer set in the description replaces the computed one, so a header can point at the wrong
  // place on purpose.
  PutU32(record, kDescPtrOffset, file.desc_ptr.value_or(desc_ptr));
  ApplyPatches(record, file.patches);
  return record;
}

AreaFileBytes EncodeAreaFiles(const std::vector<FileSpec>& files) {
  AreaFileBytes result;
  for (const FileSpec& file : files) {
    // Taken before the text is appended, so it is the offset where this description starts. If the
    // first one takes 14 bytes, the second file gets 14.
    const auto desc_ptr = static_cast<std::uint32_t>(result.text_file.size());
    const Bytes description = EncodeDescription(file);
    result.text_file.insert(result.text_file.end(), description.begin(), description.end());
    const Bytes header = EncodeFileHeader(file, desc_ptr);
    result.header_file.insert(result.header_file.end(), header.begin(), header.end());
    // Records the real start of the text, even when the header carries an overriding pointer.
    result.desc_ptrs.push_back(desc_ptr);
  }
  return result;
}

// The result is a relative DOS path with a backslash, such as HDR\FDB2.HDR for area 2, so it needs
// mapping before use as a host path.
std::string HeaderFileName(std::uint16_t area_number) {
  return "HDR\\FDB" + std::to_string(area_number) + ".HDR";
}
std::string TextFileName(std::uint16_t area_number) {
  return "TXT\\FDB" + std::to_string(area_number) + ".TXT";
}

}  // namespace testsupport
