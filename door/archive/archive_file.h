// One look at an archive file, for the length of one reader call.
//
// The readers keep no file open between calls: each FindFirst or FindNext
// opens the archive read-only (without locking it), reads what it needs at
// absolute offsets and closes it again when the ArchiveFile goes out of
// scope. Any failure of the host (the file gone, unreadable, a seek beyond
// what it can do) reads as zero bytes, which every reader treats as the end
// of its archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos_file.h"

namespace kelvane {

class ArchiveFile {
 public:
  explicit ArchiveFile(std::string_view dos_path);

  bool is_open() const { return file_.is_open(); }

  // Reads up to bytes.size() bytes at offset; returns how many came (0 when
  // the file is not open or the host fails).
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes);
  // Whether all of bytes.size() bytes could be read at offset.
  bool ReadAllAt(std::uint64_t offset, std::span<std::uint8_t> bytes) { return ReadAt(offset, bytes) == bytes.size(); }

 private:
  platform::DosFile file_;
};

}  // namespace kelvane
