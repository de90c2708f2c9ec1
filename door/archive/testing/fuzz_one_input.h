// The body shared by the archive fuzz targets.
//
// Each input is handed to the readers from memory, as the bytes of an
// archive, and detected and listed by a registry: one holding only the
// reader under test, or the door's own with every reader in its order. A
// listing that breaks the rules of a listing (its end without a reason
// among them) stops the run like a sanitizer report would.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "door/archive/archive_listing.h"
#include "door/archive/archive_registry.h"
#include "door/archive/archive_source.h"
#include "testsupport/fuzz_files.h"

namespace kelvane::archive_testing {

using testsupport::Require;

inline int FuzzListing(const ArchiveRegistry& registry, const std::uint8_t* data, std::size_t size) {
  MemorySource source(std::span(data, size));
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, source, "INPUT.BIN");
  if (!listing) return 0;
  Require(listing->count() <= kMaxListedEntries);
  for (const ArchiveEntry& entry : listing->entries()) {
    Require(entry.uncompressed_size > 0);
    Require(entry.short_name.size() == kShortNameLength);
    Require(entry.full_name.size() <= kEntryNameLength);
    Require(entry.crc_text.size() == kCrcTextLength);
  }
  Require(listing->reader().reading_position() >= 0);
  // A listing ends for a reason, and is full exactly when it holds all it can.
  const EndReason end = listing->listing_end().reason;
  Require(end != EndReason::kNotEnded);
  Require((end == EndReason::kListingFull) == (listing->count() == kMaxListedEntries));
  return 0;
}

template <class Reader>
int FuzzArchiveInput(const std::uint8_t* data, std::size_t size) {
  static const ArchiveRegistry registry = [] {
    ArchiveRegistry one;
    one.Register(std::make_unique<Reader>());
    return one;
  }();
  return FuzzListing(registry, data, size);
}

}  // namespace kelvane::archive_testing
