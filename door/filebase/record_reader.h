// Reading a file of fixed-size records from front to back.
//
// FILES.RA, FGROUPS.RA and the header files are plain runs of records
// without a header. RecordReader hands them out one at a time, in file
// order, counting their positions from 1, and reads a block of records per
// call to the host so that a scan of a large file costs few reads. The end
// of the file is the normal end, also when it cuts the last record short:
// the part-record behind the last whole one (a file damaged at its end, a
// copy cut off) is passed over, so that the records before it still count.
// Only a read the host fails is a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/file_source.h"

namespace kelvane {

class RecordReader {
 public:
  enum class Step : std::uint8_t {
    kRecord,  // a record was read
    kEnd,     // the file ended after the last whole record
    kFailed,  // a read failed: error()
  };

  // `records_per_read` records are fetched from the host at a time.
  explicit RecordReader(std::size_t record_size, std::size_t records_per_read = 64);

  platform::DosError Open(std::string_view dos_path);
  platform::DosError Open(const platform::ResolvedPath& path);
  platform::DosError Open(const platform::FileSource& files, std::string_view dos_path);
  // Copies the next record into `record` (exactly record_size bytes).
  Step Next(std::span<std::uint8_t> record);
  // Records handed out so far: the position of the last one, the first
  // record being 1.
  std::uint32_t position() const { return position_; }
  platform::DosError error() const { return error_; }
  // The failed read of Next, naming the file.
  platform::FileFailure failure() const { return file_.Failure(error_, platform::FileOperation::kRead); }
  platform::DosError Close() { return file_.Close(); }
  // A failure of `operation` on the file, named as it was opened.
  platform::FileFailure Failure(platform::DosError error, platform::FileOperation operation) const {
    return file_.Failure(error, operation);
  }

 private:
  void Restart();

  platform::DosFile file_;
  std::size_t record_size_;
  std::vector<std::uint8_t> block_;
  std::size_t block_begin_ = 0;  // first byte not yet handed out
  std::size_t block_end_ = 0;    // end of the bytes read into the block
  bool at_end_ = false;          // the host reported the end of the file
  std::uint32_t position_ = 0;
  platform::DosError error_ = platform::DosError::kNone;
};

}  // namespace kelvane
