// The entry list of one archive, as the archive viewer shows it.
//
// A listing holds up to 200 entries, numbered from 1, copied from the
// headers of the archive in their order; entries of size 0 (directories,
// empty files) are left out. It points to the reader that recognised the
// archive (a registry object, not owned) so the viewer can ask for its
// ExtractorKind, and keeps why it ended.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "door/archive/archive.h"
#include "door/archive/archive_registry.h"
#include "platform/drive_map.h"

namespace kelvane {

inline constexpr std::uint16_t kMaxListedEntries = 200;

class ArchiveListing {
 public:
  explicit ArchiveListing(Archive& reader) : reader_(&reader) {}

  Archive& reader() const { return *reader_; }
  std::uint16_t count() const { return static_cast<std::uint16_t>(entries_.size()); }
  // Entry number 1 .. count().
  const ArchiveEntry& entry(std::uint16_t number) const { return entries_.at(number - 1u); }
  const std::vector<ArchiveEntry>& entries() const { return entries_; }

  // Adds an entry behind the others while fewer than 200 are held.
  bool Add(const ArchiveEntry& entry);

  // Why the listing holds no more entries: why the reader's walk ended, or
  // that the listing is full.
  const ListingEnd& listing_end() const { return listing_end_; }
  void set_listing_end(const ListingEnd& end) { listing_end_ = end; }

 private:
  Archive* reader_;
  std::vector<ArchiveEntry> entries_;
  ListingEnd listing_end_;
};

// The listing of the archive at path (opened once for the whole listing),
// or none when it cannot be read or no reader recognises it. The path's
// drive letter resolves by `drives`; the form without uses the program's own.
std::optional<ArchiveListing> CreateArchiveListing(const ArchiveRegistry& registry, const platform::DriveMap& drives,
                                                   std::string_view path);
std::optional<ArchiveListing> CreateArchiveListing(const ArchiveRegistry& registry, std::string_view path);
// The same for an archive's bytes from another source, `path` naming it.
std::optional<ArchiveListing> CreateArchiveListing(const ArchiveRegistry& registry, ArchiveSource& source,
                                                   std::string_view path);

// Hands `visit` the stored name of every entry header of the archive at
// path, in their order, beyond the 200 of a listing and those of size 0
// included, until it returns false. False when no reader recognises the
// archive.
bool VisitStoredNames(const ArchiveRegistry& registry, const platform::DriveMap& drives, std::string_view path,
                      const std::function<bool(std::string_view name)>& visit);
bool VisitStoredNames(const ArchiveRegistry& registry, std::string_view path,
                      const std::function<bool(std::string_view name)>& visit);

}  // namespace kelvane
