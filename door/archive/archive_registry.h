// The registry of reader objects and the detection of an archive's format.
//
// The door makes one registry at start, holding one reader object per
// format in a fixed order, and keeps it until it ends; detection asks the
// readers in that order and hands out the one that recognises the file, so
// no reader is created per archive.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

#include "door/archive/archive.h"
#include "door/archive/archive_source.h"

namespace kelvane {

class ArchiveRegistry {
 public:
  static constexpr std::size_t kCapacity = 16;

  ArchiveRegistry() = default;
  ArchiveRegistry(ArchiveRegistry&&) = default;
  ArchiveRegistry& operator=(ArchiveRegistry&&) = default;

  // Adds a reader behind the others; beyond kCapacity the reader is
  // dropped and false returned.
  bool Register(std::unique_ptr<Archive> reader);

  std::size_t count() const { return count_; }
  // The reader at index 0 .. count() - 1.
  Archive& reader(std::size_t index) const { return *readers_[index]; }

 private:
  std::array<std::unique_ptr<Archive>, kCapacity> readers_;
  std::size_t count_ = 0;
};

// The registry the door uses: ZipArchive, ArjArchive, LhaArchive,
// ArcArchive, RarArchive, Rar5Archive, SevenZipArchive, in this order.
ArchiveRegistry MakeStandardRegistry();

// The reader that recognises the archive from its first 25600 bytes, with
// its archive path set, its reading position at the archive data and the
// source attached; null when the source holds no bytes or no reader
// recognises them. The source must outlive the reader's walk.
Archive* DetectArchive(const ArchiveRegistry& registry, ArchiveSource& source, std::string_view path);

}  // namespace kelvane
