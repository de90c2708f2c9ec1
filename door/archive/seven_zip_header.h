// The header of a 7z archive, read into its list of files.
//
// The signature header (32 bytes at the start) gives the place and size of
// the archive's header near its end. That header is either the plain
// header or an encoded one: the description of a packed stream (one LZMA,
// LZMA2 or stored coder) that unpacks to the plain header. The plain
// header's streams info tells how the folders' unpacked data divides into
// the files' data; its files info gives the names (UTF-16, zero-ended),
// and which files have no data (directories, empty files; attributes and
// times are passed over). Every count and size is
// checked against what is left of the header before it is used, and the
// header is never read or unpacked beyond kLongestSevenZipHeader bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "door/archive/archive_source.h"
#include "door/archive/listing_end.h"

namespace kelvane {

inline constexpr std::size_t kSevenZipSignatureSize = 6;
inline constexpr std::uint64_t kLongestSevenZipHeader = 16 * 1024 * 1024;

struct SevenZipFile {
  std::string name;  // UTF-8, as 7-Zip names the entry
  std::uint64_t size = 0;
  // The packed size of the file's folder for its first file; 0 for the
  // files behind it in a solid folder, whose share cannot be told.
  std::uint64_t packed_size = 0;
  std::optional<std::uint32_t> crc;
  bool directory = false;
};

struct SevenZipHeader {
  std::vector<SevenZipFile> files;
  // Why the header could not be read (its files are then none); none when
  // it was.
  std::optional<ListingEnd> failure;
};

// The files of the 7z archive whose signature header is at offset 0.
SevenZipHeader ReadSevenZipHeader(ArchiveSource& source);

}  // namespace kelvane
