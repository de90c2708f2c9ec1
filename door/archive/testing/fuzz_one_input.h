// The body shared by the archive fuzz targets.
//
// The readers take a path and open the file in every call, as the door
// does, so each input is written to a file of its own (in /dev/shm where
// there is one, to keep it in memory) and then detected and listed by a
// registry holding the one reader under test. A listing that breaks the
// rules of a listing stops the run like a sanitizer report would.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "door/archive/archive_listing.h"
#include "door/archive/archive_registry.h"

namespace kelvane::archive_testing {

inline std::string FuzzInputPath() {
  const std::string directory = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return directory + "/kelvane_fuzz_" + std::to_string(getpid()) + ".bin";
}

inline void Require(bool condition) {
  if (!condition) __builtin_trap();
}

template <class Reader>
int FuzzArchiveInput(const std::uint8_t* data, std::size_t size) {
  static const ArchiveRegistry registry = [] {
    ArchiveRegistry one;
    one.Register(std::make_unique<Reader>());
    return one;
  }();
  static const std::string path = [] {
    std::string input = FuzzInputPath();
    static std::string to_remove = input;
    std::atexit([] { unlink(to_remove.c_str()); });
    return input;
  }();

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;

  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, path);
  if (!listing) return 0;
  Require(listing->count() <= kMaxListedEntries);
  for (const ArchiveEntry& entry : listing->entries()) {
    Require(entry.uncompressed_size > 0);
    Require(entry.short_name.size() == kShortNameLength);
    Require(entry.full_name.size() <= kEntryNameLength);
    Require(entry.crc_text.size() == kCrcTextLength);
  }
  Require(listing->reader().reading_position() >= 0);
  return 0;
}

}  // namespace kelvane::archive_testing
