// The records of a RemoteAccess 2.x file base, as the door reads them.
//
//   FILES.RA        one AreaRecord (168 bytes) per file area   (SystemDir)
//   FGROUPS.RA      one GroupRecord (153 bytes) per file group (SystemDir)
//   HDR\FDBn.HDR    one FileHeader (194 bytes) per file of area n (FileBaseDir)
//   TXT\FDBn.TXT    the description texts of area n, NUL-terminated, found
//                   through each header's DescPtr
//
// Each record is held as its raw bytes, exactly as read, and decoded on
// demand at named offsets with the little-endian helpers: the door copies
// fields it does not interpret (into TAGLIST.RA) unchanged, and the bytes it
// does not know about stay what the BBS wrote. String fields are a length
// byte and a fixed number of characters; a length byte larger than the field
// is clamped to the field.
//
// Area and group numbers come in two forms, chosen by RaVersion of the
// configuration: with 0 (RemoteAccess 2.02) a record's number is its
// position in its file, counting from 1; with any other value (2.50) it is
// the word at offset 0. Whoever reads such a record in the position mode
// writes the position over the word at offset 0 of the copy in memory
// (NumberAreaRecord, NumberGroupRecord), so that all later code reads the
// number from offset 0 in both modes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/little_endian.h"

namespace kelvane {

// One record of FILES.RA.
struct AreaRecord {
  static constexpr std::size_t kSize = 168;
  static constexpr std::size_t kAreaNumberOffset = 0;
  static constexpr std::size_t kAreaNameOffset = 4;
  // The name's length byte is at 4 and its text runs to offset 45.
  static constexpr std::size_t kAreaNameCapacity = 41;
  static constexpr std::size_t kFilePathOffset = 46;
  // The path's text may run up to the age byte at offset 109.
  static constexpr std::size_t kFilePathCapacity = 62;
  static constexpr std::size_t kMinimumAgeOffset = 109;
  static constexpr std::size_t kAreaGroupOffset = 111;
  static constexpr std::size_t kListSecurityOffset = 128;
  static constexpr std::size_t kAltGroupsOffset = 148;
  static constexpr std::size_t kAltGroupCount = 3;

  std::array<std::uint8_t, kSize> bytes{};

  std::uint16_t AreaNumber() const;
  void SetAreaNumber(std::uint16_t number);
  std::string AreaName() const;
  // Stores a new name (cut to the field); the searches empty it when no area
  // had hits.
  void SetAreaName(std::string_view name);
  std::string FilePath() const;
  std::uint8_t MinimumAge() const;
  std::uint16_t AreaGroup() const;
  std::uint16_t ListSecurity() const;
  // index 0 to 2: the three further groups of the area.
  std::uint16_t AltGroup(std::size_t index) const;
};

// One record of FGROUPS.RA.
struct GroupRecord {
  static constexpr std::size_t kSize = 153;
  static constexpr std::size_t kGroupNumberOffset = 0;
  static constexpr std::size_t kGroupNameOffset = 2;
  static constexpr std::size_t kGroupNameCapacity = 40;
  static constexpr std::size_t kGroupSecurityOffset = 43;

  std::array<std::uint8_t, kSize> bytes{};

  std::uint16_t GroupNumber() const;
  void SetGroupNumber(std::uint16_t number);
  std::string GroupName() const;
  std::uint16_t GroupSecurity() const;
};

// One record of HDR\FDBn.HDR.
struct FileHeader {
  static constexpr std::size_t kSize = 194;
  static constexpr std::size_t kFileNameOffset = 0;
  static constexpr std::size_t kFileNameCapacity = 12;
  static constexpr std::size_t kFileSizeOffset = 13;
  static constexpr std::size_t kFileDateOffset = 61;
  static constexpr std::size_t kDownloadCountOffset = 69;
  // Three fields the door does not interpret but copies into a TagEntry.
  static constexpr std::size_t kCopiedByteOffset = 71;
  static constexpr std::size_t kCopiedStringOffset = 72;
  static constexpr std::size_t kCopiedStringCapacity = 15;
  static constexpr std::size_t kCopiedWordOffset = 168;
  static constexpr std::size_t kDescPtrOffset = 170;

  std::array<std::uint8_t, kSize> bytes{};

  std::string FileName() const;
  // The name without a copy, for comparisons.
  std::string_view FileNameView() const;
  // Size in bytes; a damaged record may hold a negative value.
  std::int32_t FileSize() const;
  // Date and time in DOS packed form.
  std::uint32_t FileDate() const;
  std::uint16_t DownloadCount() const;
  // Byte offset of the description in TXT\FDBn.TXT.
  // Inline: a search reads it for every header of every area.
  std::uint32_t DescPtr() const { return LoadLe32(bytes, kDescPtrOffset); }
};

// Held as plain bytes, so the header pool can be filled by one read.
static_assert(sizeof(AreaRecord) == AreaRecord::kSize && alignof(AreaRecord) == 1);
static_assert(sizeof(GroupRecord) == GroupRecord::kSize && alignof(GroupRecord) == 1);
static_assert(sizeof(FileHeader) == FileHeader::kSize && alignof(FileHeader) == 1);
static_assert(AreaRecord::kAltGroupsOffset + 2 * AreaRecord::kAltGroupCount <= AreaRecord::kSize);
static_assert(AreaRecord::kAreaNameOffset + 1 + AreaRecord::kAreaNameCapacity == AreaRecord::kFilePathOffset);
static_assert(AreaRecord::kFilePathOffset + 1 + AreaRecord::kFilePathCapacity == AreaRecord::kMinimumAgeOffset);
static_assert(GroupRecord::kGroupNameOffset + 1 + GroupRecord::kGroupNameCapacity == GroupRecord::kGroupSecurityOffset);
static_assert(GroupRecord::kGroupSecurityOffset + 2 <= GroupRecord::kSize);
static_assert(FileHeader::kFileNameOffset + 1 + FileHeader::kFileNameCapacity == FileHeader::kFileSizeOffset);
static_assert(FileHeader::kCopiedStringOffset + 1 + FileHeader::kCopiedStringCapacity <= FileHeader::kCopiedWordOffset);
static_assert(FileHeader::kDescPtrOffset + 4 <= FileHeader::kSize);

// The numbering rule: with RaVersion 0 the record's position (the first
// record being 1) is written over its number; otherwise the stored number
// stands. Positions past 65535 wrap, as the 16-bit number field does.
void NumberAreaRecord(AreaRecord& record, std::uint32_t position, std::uint8_t ra_version);
void NumberGroupRecord(GroupRecord& record, std::uint32_t position, std::uint8_t ra_version);

// The date part of a DOS packed date and time.
struct DosDate {
  std::int32_t year = 1980;
  std::int32_t month = 0;
  std::int32_t day = 0;
};
DosDate DosDateOf(std::uint32_t packed_date_time);

// (year - 1900) * 10000 + month * 100 + day of the header's FileDate:
// 5 March 1996 gives 960305, 5 March 2001 gives 1010305. The date filter
// compares it with SearchDate.
std::int32_t FileDateValue(const FileHeader& header);

}  // namespace kelvane
