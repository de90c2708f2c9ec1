// Where a reader opens the files it reads by DOS path.
//
// A reader that takes a FileSource opens its files through it: the host's
// files (HostFiles, what the door runs on), or files held in memory
// (MemoryFiles), for a tool or a fuzz target that builds a board or a
// session's files as bytes and hands them over without writing them out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_file.h"

namespace platform {

class FileSource {
 public:
  virtual ~FileSource() = default;
  // Opens an existing file for reading, as DosFile::OpenForReading does.
  virtual DosError OpenForReading(std::string_view dos_path, DosFile& file) const = 0;
};

// The host's files, their drive letters resolved by `drives` (which must
// outlive the source).
class HostFileSource final : public FileSource {
 public:
  explicit HostFileSource(const DriveMap& drives) : drives_(&drives) {}
  DosError OpenForReading(std::string_view dos_path, DosFile& file) const override;

 private:
  const DriveMap* drives_;
};

// The host's files on the program's own drives (ProgramDrives).
const FileSource& HostFiles();

// Files in memory, named by the exact DOS path a reader opens them by; any
// other name is missing (kFileNotFound).
class MemoryFiles final : public FileSource {
 public:
  // Adds (or replaces) a file; the bytes are not copied and must outlive
  // every file opened from them.
  void Add(std::string_view dos_path, std::span<const std::uint8_t> bytes);
  void Add(std::string_view dos_path, std::string_view bytes) {
    Add(dos_path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  }

  DosError OpenForReading(std::string_view dos_path, DosFile& file) const override;

 private:
  std::vector<std::pair<std::string, std::span<const std::uint8_t>>> files_;
};

}  // namespace platform
