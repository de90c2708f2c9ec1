#include "door/archive/archive_listing.h"

namespace kelvane {
namespace {

// The source is the caller's for one walk only.
struct DetachOnExit {
  Archive* reader;
  ~DetachOnExit() { reader->Attach(nullptr); }
};

}  // namespace

bool ArchiveListing::Add(const ArchiveEntry& entry) {
  if (entries_.size() >= kMaxListedEntries) return false;
  entries_.push_back(entry);
  return true;
}

std::optional<ArchiveListing> CreateArchiveListing(const ArchiveRegistry& registry, std::string_view path) {
  return CreateArchiveListing(registry, platform::ProgramDrives(), path);
}

std::optional<ArchiveListing> CreateArchiveListing(const ArchiveRegistry& registry, const platform::DriveMap& drives,
                                                   std::string_view path) {
  ArchiveFile file(drives, path);
  if (!file.is_open()) return std::nullopt;
  return CreateArchiveListing(registry, file, path);
}

std::optional<ArchiveListing> CreateArchiveListing(const ArchiveRegistry& registry, ArchiveSource& source,
                                                   std::string_view path) {
  Archive* reader = DetectArchive(registry, source, path);
  if (reader == nullptr) return std::nullopt;
  const DetachOnExit detach{reader};
  ArchiveListing listing(*reader);
  reader->Prescan();
  reader->FindFirst();
  // The one record every entry passes through on its way into the listing.
  ArchiveEntry shared;
  while (!reader->at_end() && listing.count() < kMaxListedEntries) {
    reader->GetEntry(shared);
    if (shared.uncompressed_size > 0) {
      listing.Add(shared);
      // Headers behind the last entry the listing can hold are not read.
      if (listing.count() == kMaxListedEntries) break;
    }
    reader->FindNext();
  }
  // The walk stops either at the reader's end or behind the last entry the
  // listing can hold.
  listing.set_listing_end(reader->at_end() ? reader->listing_end() : ListingEnd{EndReason::kListingFull, {}});
  return listing;
}

bool VisitStoredNames(const ArchiveRegistry& registry, std::string_view path,
                      const std::function<bool(std::string_view name)>& visit) {
  return VisitStoredNames(registry, platform::ProgramDrives(), path, visit);
}

bool VisitStoredNames(const ArchiveRegistry& registry, const platform::DriveMap& drives, std::string_view path,
                      const std::function<bool(std::string_view name)>& visit) {
  ArchiveFile file(drives, path);
  if (!file.is_open()) return false;
  Archive* reader = DetectArchive(registry, file, path);
  if (reader == nullptr) return false;
  const DetachOnExit detach{reader};
  reader->Prescan();
  for (reader->FindFirst(); !reader->at_end(); reader->FindNext()) {
    if (!visit(reader->current_entry().name)) break;
  }
  return true;
}

}  // namespace kelvane
