/*
 * Decodes fields straight from a record's own byte array and writes changed ones back into it, so
 * no second copy can fall out of step with the bytes. The numbering functions store through the
 * same setters whose values the getters read back, which is why they must run after a record is
 * read and before its number is used. File dates go from the packed header field through DosDateOf
 * to the decimal value of FileDateValue.
 */
#include "door/filebase/file_base_records.h"

#include "base/little_endian.h"

namespace kelvane {

std::uint16_t AreaRecord::AreaNumber() const {
  return LoadLe16(bytes, kAreaNumberOffset);
}

void AreaRecord::SetAreaNumber(std::uint16_t number) {
  StoreLe16(bytes, kAreaNumberOffset, number);
}

std::string AreaRecord::AreaName() const {
  return LoadPascalString(bytes, kAreaNameOffset, kAreaNameCapacity);
}

void AreaRecord::SetAreaName(std::string_view name) {
  StorePascalString(bytes, kAreaNameOffset, kAreaNameCapacity, name);
}

std::string AreaRecord::FilePath() const {
  return LoadPascalString(bytes, kFilePathOffset, kFilePathCapacity);
}

std::uint8_t AreaRecord::MinimumAge() const {
  return bytes[kMinimumAgeOffset];
}

std::uint16_t AreaRecord::AreaGroup() const {
  return LoadLe16(bytes, kAreaGroupOffset);
}

std::uint16_t AreaRecord::ListSecurity() const {
  return LoadLe16(bytes, kListSecurityOffset);
}

// Group i lies at 148 + 2 * i, so index 2 reads bytes 152 and 153. A larger index gives 0 instead
// of reading the bytes that follow the groups.
std::uint16_t AreaRecord::AltGroup(std::size_t index) const {
  if (index >= kAltGroupCount) return 0;
  return LoadLe16(bytes, kAltGroupsOffset + 2 * index);
}

std::uint16_t GroupRecord::GroupNumber() const {
  return LoadLe16(bytes, kGroupNumberOffset);
}

void GroupRecord::SetGroupNumber(std::uint16_t number) {
  StoreLe16(bytes, kGroupNumberOffset, number);
}

std::string GroupRecord::GroupName() const {
  return LoadPascalString(bytes, kGroupNameOffset, kGroupNameCapacity);
}

std::uint16_t GroupRecord::GroupSecurity() const {
  return LoadLe16(bytes, kGroupSecurityOffset);
}

std::string FileHeader::FileName() const {
  return std::string(FileNameView());
}

// The view points into this record's bytes: it must not outlive the header, and refilling the
// header changes what it shows.
std::string_view FileHeader::FileNameView() const {
  return PascalView(bytes, kFileNameOffset, kFileNameCapacity);
}

std::int32_t FileHeader::FileSize() const {
  return LoadLeSigned32(bytes, kFileSizeOffset);
}

std::uint32_t FileHeader::FileDate() const {
  return LoadLe32(bytes, kFileDateOffset);
}

std::uint16_t FileHeader::DownloadCount() const {
  return LoadLe16(bytes, kDownloadCountOffset);
}

// The cast keeps the low 16 bits: position 65537 is stored as 1.
void NumberAreaRecord(AreaRecord& record, std::uint32_t position, std::uint8_t ra_version) {
  if (ra_version == 0) record.SetAreaNumber(static_cast<std::uint16_t>(position));
}

void NumberGroupRecord(GroupRecord& record, std::uint32_t position, std::uint8_t ra_version) {
  if (ra_version == 0) record.SetGroupNumber(static_cast<std::uint16_t>(position));
}

// The date is the high word, the time in the low word is dropped. A high word of 0x2065 gives 16,
// 3 and 5: 5 March 1996. Nothing is range-checked, so month 0 or 15 comes through as it is.
DosDate DosDateOf(std::uint32_t packed_date_time) {
  const std::uint32_t date = packed_date_time >> 16;
  return DosDate{
      .year = 1980 + static_cast<std::int32_t>((date >> 9) & 0x7F),
      .month = static_cast<std::int32_t>((date >> 5) & 0x0F),
      .day = static_cast<std::int32_t>(date & 0x1F),
  };
}

// Month (at most 15) and day (at most 31) stay within two digits each, so comparing values
// compares dates, also across 2000. A FileDate of 0 gives 800000.
std::int32_t FileDateValue(const FileHeader& header) {
  const DosDate date = DosDateOf(header.FileDate());
  return (date.year - 1900) * 10000 + date.month * 100 + date.day;
}

}  // namespace kelvane
