#include "door/archive/archive_source.h"

#include <algorithm>
#include <cstring>

namespace kelvane {
namespace {

// A walk that jumps from header to header over large entries reads little
// at each; one over small entries soon reads large blocks. Requests larger
// than the largest block (a long level-2 LHA header, a 7-Zip header) go
// straight to the caller's bytes.
constexpr std::size_t kSmallestReadAhead = 4096;
constexpr std::size_t kLargestBlock = 64 * 1024;

}  // namespace

std::size_t MemorySource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) {
  if (offset >= bytes_.size()) return 0;
  const std::size_t count = std::min<std::uint64_t>(bytes.size(), bytes_.size() - offset);
  if (count > 0) std::memcpy(bytes.data(), bytes_.data() + offset, count);
  return count;
}

ArchiveFile::ArchiveFile(const platform::DriveMap& drives, std::string_view dos_path)
    : read_ahead_(kSmallestReadAhead) {
  if (platform::DosFile::OpenForReading(drives, dos_path, file_) != platform::DosError::kNone) {
    file_ = platform::DosFile();
  }
}

ArchiveFile::ArchiveFile(std::string_view dos_path) : ArchiveFile(platform::ProgramDrives(), dos_path) {}

bool ArchiveFile::Fill(std::uint64_t offset, std::size_t length) {
  if (block_.size() < length) block_.resize(length);
  filled_ = false;
  std::size_t count = 0;
  if (file_.ReadAt(offset, std::span(block_.data(), length), count) != platform::DosError::kNone) return false;
  block_start_ = offset;
  block_length_ = count;
  block_reaches_end_ = count < length;
  filled_ = true;
  return true;
}

std::size_t ArchiveFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) {
  if (!file_.is_open()) {
    read_failed_ = true;
    return 0;
  }
  if (bytes.empty()) return 0;
  const bool starts_inside = filled_ && offset >= block_start_ && offset - block_start_ <= block_length_;
  const bool covered = starts_inside && (bytes.size() <= block_length_ - (offset - block_start_) || block_reaches_end_);
  if (!covered) {
    if (bytes.size() > kLargestBlock) {
      std::size_t count = 0;
      if (file_.ReadAt(offset, bytes, count) != platform::DosError::kNone) {
        read_failed_ = true;
        return 0;
      }
      return count;
    }
    // Reads that follow on from the block read further ahead each time.
    read_ahead_ = starts_inside ? std::min(read_ahead_ * 2, kLargestBlock) : kSmallestReadAhead;
    if (!Fill(offset, std::max(bytes.size(), read_ahead_))) {
      read_failed_ = true;
      return 0;
    }
  }
  const std::size_t count = std::min(bytes.size(), block_length_ - static_cast<std::size_t>(offset - block_start_));
  if (count > 0) std::memcpy(bytes.data(), block_.data() + (offset - block_start_), count);
  return count;
}

}  // namespace kelvane
