/*
 * Opens files by DOS path either on the host, through DosFile, or from a list of named byte spans
 * searched in order, filling in the caller's DosFile and returning a DosError.
 */
#include "platform/file_source.h"

#include <algorithm>

namespace platform {

namespace {

class ProgramFileSource final : public FileSource {
 public:
  DosError OpenForReading(std::string_view dos_path, DosFile& file) const override {
    return DosFile::OpenForReading(dos_path, file);
  }
};

}  // namespace

DosError HostFileSource::OpenForReading(std::string_view dos_path, DosFile& file) const {
  return DosFile::OpenForReading(*drives_, dos_path, file);
}

// The object is made on the first call, so other static objects may ask for it while they are
// being built; later calls share it.
const FileSource& HostFiles() {
  static const ProgramFileSource host;
  return host;
}

void MemoryFiles::Add(std::string_view dos_path, std::span<const std::uint8_t> bytes) {
  const auto named =
      std::find_if(files_.begin(), files_.end(), [&](const auto& file) { return file.first == dos_path; });
  // A name is held once: adding it again swaps the bytes in place, so a lookup can't find an older
  // entry first.
  if (named != files_.end()) {
    named->second = bytes;
  } else {
    files_.emplace_back(std::string(dos_path), bytes);
  }
}

DosError MemoryFiles::OpenForReading(std::string_view dos_path, DosFile& file) const {
  const auto named =
      std::find_if(files_.begin(), files_.end(), [&](const auto& entry) { return entry.first == dos_path; });
  if (named == files_.end()) {
    // Closed, and named as opened, as a failed open of a host file leaves it.
    file = DosFile::InMemory({}, dos_path);
    IgnoreDosError(file.Close());  // a file in memory closes without fail
    return DosError::kFileNotFound;
  }
  file = DosFile::InMemory(named->second, dos_path);
  return DosError::kNone;
}

}  // namespace platform
