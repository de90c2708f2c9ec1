// Fixture writers for the files the door exchanges with the BBS for one
// session: EXITINFO.BBS (the caller's 2363-byte session record) and
// TAGLIST.RA (50-byte records of the files tagged for download).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/byte_encoding.h"
#include "testsupport/filebase_writer.h"

namespace testsupport {

inline constexpr std::size_t kExitInfoSize = 2363;
inline constexpr std::size_t kTagEntrySize = 50;

// The fields of EXITINFO.BBS the door reads. The defaults describe an
// ordinary remote caller and differ on purpose from the door's local
// defaults, so a test can tell which of the two the door used.
struct ExitInfoSpec {
  std::uint16_t baud_rate = 14400;             // `BaudRate`
  std::string user_name = "Test Caller";       // `UserName`, at most 35 characters
  std::string user_location = "Testing Town";  // `UserLocation`, at most 25
  std::string last_call_date = "15-03-97";     // `LastCallDate`, at most 8
  std::uint16_t security_level = 100;          // `SecurityLevel`
  std::int16_t minutes_used = 5;               // `MinutesUsed`
  std::string birth_date = "07-04-70";         // `BirthDate`, at most 8; characters 7 and 8 the year
  std::uint8_t date_format = 1;                // `DateFormat`: 1 DD-MM-YY, 2 MM-DD-YY, 3 YY-MM-DD
  std::uint16_t file_area = 1;                 // `FileArea`
  std::uint16_t file_group = 1;                // `FileGroup`
  std::uint16_t minutes_left = 45;             // `MinutesLeft`
  std::uint16_t download_limit = 2000;         // `DownloadLimit`, kilobytes
  // kPattern fills every byte the door does not read, to prove it writes
  // them back unchanged.
  Filler filler = Filler::kZero;
  std::vector<BytePatch> patches{};
};

Bytes EncodeExitInfo(const ExitInfoSpec& info);

// One record of TAGLIST.RA.
struct TagSpec {
  std::string name{};                // `TagName`, at most 12 characters
  std::string text_13{};             // the header's string at offset 72, at most 15
  std::uint8_t byte_29 = 0;          // the header's byte at offset 71
  std::uint16_t area = 1;            // `TagArea`
  std::uint16_t record = 1;          // `TagRecord`, the first header record being 1
  std::int32_t size = 0;             // `TagSize`
  std::uint32_t date = 0;            // `TagDate`, DOS packed date and time
  std::uint32_t word_42 = 0;         // the header's word at offset 168, widened
  std::vector<BytePatch> patches{};  // laid over the 50 bytes (offsets 46 to 49 are written 0)
};

// The entry the door makes when a caller tags `file`, record number `record`
// of area `area`.
TagSpec TagSpecFor(const FileSpec& file, std::uint16_t area, std::uint16_t record);

Bytes EncodeTagEntry(const TagSpec& tag);

// TAGLIST.RA: the records in the given order, no header.
Bytes EncodeTagList(const std::vector<TagSpec>& tags);

}  // namespace testsupport
