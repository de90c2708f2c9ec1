/*
 * Reads fixed-size records through a block buffer. Opening resets the buffer state, then Next
 * serves records from the block and refills it once less than one whole record remains.
 */
#include "door/filebase/record_reader.h"

#include <algorithm>
#include <cstring>

namespace kelvane {

// A count of 0 still gives room for one record.
RecordReader::RecordReader(std::size_t record_size, std::size_t records_per_read)
    : record_size_(record_size), block_(record_size * std::max<std::size_t>(records_per_read, 1)) {}

platform::DosError RecordReader::Open(std::string_view dos_path) {
  Restart();
  return platform::DosFile::OpenForReading(dos_path, file_);
}

platform::DosError RecordReader::Open(const platform::ResolvedPath& path) {
  Restart();
  return platform::DosFile::OpenForReading(path, file_);
}

platform::DosError RecordReader::Open(const platform::FileSource& files, std::string_view dos_path) {
  Restart();
  return files.OpenForReading(dos_path, file_);
}

// Runs before the open, so leftover bytes and an earlier error are dropped even if that open
// fails.
void RecordReader::Restart() {
  block_begin_ = block_end_ = 0;
  at_end_ = false;
  position_ = 0;
  error_ = platform::DosError::kNone;
}

RecordReader::Step RecordReader::Next(std::span<std::uint8_t> record) {
  if (error_ != platform::DosError::kNone) return Step::kFailed;
  if (block_end_ - block_begin_ < record_size_ && !at_end_) {
    // Keep the part of a record left over from the last read and fill the
    // rest of the block behind it.
    const std::size_t left = block_end_ - block_begin_;
    std::memmove(block_.data(), block_.data() + block_begin_, left);
    block_begin_ = 0;
    block_end_ = left;
    std::size_t count = 0;
    if (const platform::DosError error = file_.Read(std::span(block_).subspan(left), count);
        error != platform::DosError::kNone) {
      // Kept, so later calls fail too, without reading, until the next Open.
      error_ = error;
      return Step::kFailed;
    }
    block_end_ += count;
    // A short read counts as the end. With 100-byte records, 64 per read, a 6550-byte file gives
    // 6400 bytes, then 150: record 65 is handed out and the last 50 bytes are not.
    if (block_end_ < block_.size()) at_end_ = true;
  }
  // Nothing, or a part-record the file ends in, is the end.
  if (block_end_ - block_begin_ < record_size_) return Step::kEnd;
  // A smaller span gets only the record's front; the reader still advances a whole record.
  std::memcpy(record.data(), block_.data() + block_begin_, std::min(record.size(), record_size_));
  block_begin_ += record_size_;
  ++position_;
  return Step::kRecord;
}

}  // namespace kelvane
