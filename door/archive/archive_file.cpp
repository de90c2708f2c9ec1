/*
 * Gives positioned reads of a file through platform::DosFile, turning a failed open, seek or read
 * into a count of 0.
 */
#include "door/archive/archive_file.h"

namespace kelvane {

ArchiveFile::ArchiveFile(std::string_view dos_path) {
  if (platform::DosFile::OpenForReading(dos_path, file_) != platform::DosError::kNone) file_ = platform::DosFile();
}

std::size_t ArchiveFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) {
  if (!file_.is_open() || bytes.empty()) return 0;
  if (file_.Seek(offset) != platform::DosError::kNone) return 0;
  std::size_t count = 0;
  // Bytes counted before a failure are not reported.
  if (file_.Read(bytes, count) != platform::DosError::kNone) return 0;
  return count;
}

}  // namespace kelvane
