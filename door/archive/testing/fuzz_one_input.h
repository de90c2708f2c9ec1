// The body shared by the archive fuzz targets.
//
// The readers take a path and open the file in every call, as the door
// does, so each input is written to a file (testsupport/fuzz_files.h) and
// then detected and listed by a registry holding the one reader under test.
// A listing that breaks the rules of a listing stops the run like a
// sanitizer report would.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "door/archive/archive_listing.h"
#include "door/archive/archive_registry.h"
#include "testsupport/fuzz_files.h"

namespace kelvane::archive_testing {

using testsupport::Require;

template <class Reader>
int FuzzArchiveInput(const std::uint8_t* data, std::size_t size) {
  static const ArchiveRegistry registry = [] {
    ArchiveRegistry one;
    one.Register(std::make_unique<Reader>());
    return one;
  }();
  const std::string path = testsupport::WriteFuzzFile("input.bin", std::span(data, size)).string();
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
