// Fixture writers for the RemoteAccess file base: FILES.RA (168-byte area
// records), FGROUPS.RA (153-byte group records), HDR\FDBn.HDR (194-byte file
// headers) and TXT\FDBn.TXT (the description texts).
//
// Each writer takes plain descriptions with defaults and returns the exact
// bytes of the file. Only the fields the door reads are named; every other
// byte comes from the description's Filler (zero by default) and can be set with
// BytePatch for damaged or unusual records.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/byte_encoding.h"

namespace testsupport {

inline constexpr std::size_t kAreaRecordSize = 168;
inline constexpr std::size_t kGroupRecordSize = 153;
inline constexpr std::size_t kFileHeaderSize = 194;

// Field capacities in characters (the length byte not counted).
inline constexpr std::size_t kAreaNameCapacity = 41;   // offsets 4 to 45
inline constexpr std::size_t kFilePathCapacity = 62;   // offsets 46 to 108
inline constexpr std::size_t kGroupNameCapacity = 40;  // offsets 2 to 42
inline constexpr std::size_t kFileNameCapacity = 12;
inline constexpr std::size_t kHeaderTextCapacity = 15;  // the string at offset 72

// How FILES.RA and FGROUPS.RA number their records.
enum class Numbering {
  // RemoteAccess 2.02 (`RaVersion` 0): a record's number is its position in
  // the file, the first record being 1. The word at offset 0 means nothing.
  kRecordPosition = 0,
  // RemoteAccess 2.50 (`RaVersion` not 0): the number is the word at offset 0.
  kStoredWord = 1,
};

// One file area, one record of FILES.RA.
struct AreaSpec {
  std::uint16_t number = 1;  // `AreaNumber`: names HDR\FDBn.HDR and TXT\FDBn.TXT
  // The word written at offset 0. Unset: `number` with kStoredWord, and 0
  // with kRecordPosition, where the word is not the area's number (0 is no
  // area, so a reader that wrongly takes it finds nothing).
  std::optional<std::uint16_t> stored_number{};
  std::string name{};                         // `AreaName`
  std::string path{};                         // `FilePath`, DOS form ("C:\FILES\UTILS\")
  std::uint8_t minimum_age = 0;               // `MinimumAge`
  std::uint16_t group = 1;                    // `AreaGroup`
  std::uint16_t list_security = 0;            // `ListSecurity`
  std::array<std::uint16_t, 3> alt_groups{};  // `AltGroups`
  Filler filler = Filler::kZero;
  std::vector<BytePatch> patches{};
};

// One file group, one record of FGROUPS.RA.
struct GroupSpec {
  std::uint16_t number = 1;                      // `GroupNumber`
  std::optional<std::uint16_t> stored_number{};  // as in AreaSpec
  std::string name{};                            // `GroupName`
  std::uint16_t security = 0;                    // `GroupSecurity`
  Filler filler = Filler::kZero;
  std::vector<BytePatch> patches{};
};

// The date a file gets when its FileSpec names none.
inline constexpr DosDateTime kDefaultFileDate{1996, 3, 5, 12, 0, 0};

// One file of an area: its header record and its description.
struct FileSpec {
  std::string name{};                       // `FileName`, at most 12 characters
  std::optional<std::int32_t> size{};       // `FileSize`; unset: size of `content`, else 0
  std::optional<DosDateTime> date{};        // `FileDate`; unset: kDefaultFileDate
  std::optional<std::uint32_t> raw_date{};  // `FileDate` written as it is, instead of `date`
  std::uint16_t download_count = 0;         // `DownloadCount`
  // Description lines, written joined by CR LF and ended by one NUL.
  std::vector<std::string> description{};
  // The description's bytes in TXT\FDBn.TXT written exactly as given instead
  // (no NUL added: write "..."s with "\0" where one is wanted).
  std::optional<std::string> raw_description{};
  // `DescPtr` written as it is, instead of the offset at which this file's
  // description lands in the text file (its description is still written).
  std::optional<std::uint32_t> desc_ptr{};
  std::uint8_t byte_71 = 0;    // not interpreted by the door; copied into the tag entry
  std::string text_72{};       // not interpreted; copied into the tag entry (at most 15 characters)
  std::uint16_t word_168 = 0;  // not interpreted; copied, widened, into the tag entry
  // The file's bytes on disk, for BoardBuilder, which writes them into the
  // area's directory and dates the host file with `date`.
  std::optional<std::string> content{};
  Filler filler = Filler::kZero;
  std::vector<BytePatch> patches{};  // laid over the 194-byte header
};

// The `FileSize` and `FileDate` the header of a FileSpec gets.
std::int32_t HeaderFileSize(const FileSpec& file);
std::uint32_t HeaderFileDate(const FileSpec& file);

Bytes EncodeAreaRecord(const AreaSpec& area, std::uint16_t stored_number);
Bytes EncodeGroupRecord(const GroupSpec& group, std::uint16_t stored_number);

// FILES.RA. With kStoredWord the records follow in the given order (equal
// numbers allowed). With kRecordPosition each area is put at the position of
// its number; positions no area takes get an all-zero record (an unused slot
// with an empty name); two areas with one number throw.
Bytes EncodeFilesRa(const std::vector<AreaSpec>& areas, Numbering numbering);

// FGROUPS.RA, laid out by the same rules.
Bytes EncodeFgroupsRa(const std::vector<GroupSpec>& groups, Numbering numbering);

// The bytes of one description in TXT\FDBn.TXT.
Bytes EncodeDescription(const FileSpec& file);

// One header record; desc_ptr is written unless the FileSpec overrides it.
Bytes EncodeFileHeader(const FileSpec& file, std::uint32_t desc_ptr);

// HDR\FDBn.HDR and TXT\FDBn.TXT of one area: headers in the given order;
// the descriptions back to back in the same order from offset 0, each
// header's `DescPtr` pointing at its own.
struct AreaFileBytes {
  Bytes header_file{};
  Bytes text_file{};
  std::vector<std::uint32_t> desc_ptrs{};  // where each description was put
};
AreaFileBytes EncodeAreaFiles(const std::vector<FileSpec>& files);

// "HDR\FDBn.HDR" and "TXT\FDBn.TXT": the names below the file base directory.
std::string HeaderFileName(std::uint16_t area_number);
std::string TextFileName(std::uint16_t area_number);

}  // namespace testsupport
