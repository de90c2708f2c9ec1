// Where a reader's bytes come from: an archive file opened once for a whole
// listing, or bytes already in memory.
//
// The readers read at absolute offsets through an ArchiveSource and never
// open anything themselves. ArchiveFile opens the archive read-only
// (without locking it) once and serves the readers' small header reads
// from a read-ahead block, so a walk over many small entries costs a few
// reads of the file rather than several calls per entry; MemorySource
// serves bytes held by the caller (the fuzz targets, tests). Any failure of
// the host (the file gone, unreadable, an offset beyond what it can do)
// reads as zero bytes, which every reader treats as the end of its archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"

namespace kelvane {

class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;

  // Reads up to bytes.size() bytes at offset; returns how many came (fewer
  // at the end of the archive, 0 on a failure).
  virtual std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) = 0;
  // The archive's length when it is known (not for a pipe or a device).
  virtual std::optional<std::uint64_t> Size() const = 0;
  // Whether a read has failed since the source was made (the file could
  // not be opened, the host failed a read); reading at or past the end of
  // the archive is no failure.
  virtual bool ReadFailed() const { return false; }
  // Whether all of bytes.size() bytes could be read at offset.
  bool ReadAllAt(std::uint64_t offset, std::span<std::uint8_t> bytes) { return ReadAt(offset, bytes) == bytes.size(); }
};

class MemorySource final : public ArchiveSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  explicit MemorySource(std::string_view bytes)
      : bytes_(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}

  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) override;
  std::optional<std::uint64_t> Size() const override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

class ArchiveFile final : public ArchiveSource {
 public:
  // The archive at `dos_path`, its drive letter resolved by `drives`.
  ArchiveFile(const platform::DriveMap& drives, std::string_view dos_path);
  // The same on the program's own drives (platform::ProgramDrives).
  explicit ArchiveFile(std::string_view dos_path);

  bool is_open() const { return file_.is_open(); }
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) override;
  std::optional<std::uint64_t> Size() const override { return file_.size_when_opened(); }
  bool ReadFailed() const override { return read_failed_; }

 private:
  // Reads `length` bytes or what is left of the file from offset into the
  // block; false when the host fails.
  bool Fill(std::uint64_t offset, std::size_t length);

  platform::DosFile file_;
  std::vector<std::uint8_t> block_;
  std::uint64_t block_start_ = 0;
  std::size_t block_length_ = 0;
  bool block_reaches_end_ = false;  // the file ended inside the block
  bool filled_ = false;
  bool read_failed_ = false;
  // How much the next miss reads: small after a jump over data, growing
  // while the reads follow each other.
  std::size_t read_ahead_;
};

}  // namespace kelvane
