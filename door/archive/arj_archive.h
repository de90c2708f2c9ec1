// ARJ archives, self-extracting DOS programs included.
//
// An ARJ archive is a main header followed by one local header per file,
// each a basic header (id 60h EAh, size, the fixed part, name and comment),
// its CRC, a chain of extended headers and the compressed data. A basic
// header of size 0 ends the archive.
#pragma once

#include "door/archive/archive.h"

namespace kelvane {

class ArchiveSource;

class ArjArchive : public Archive {
 public:
  ArjArchive() : Archive(ExtractorKind::kArj) {}

  void FindFirst() override;
  void FindNext() override;
  // Only passes over the main header.
  void Prescan() override;
  bool Detect(std::span<const std::uint8_t> buffer, std::size_t bytes_read) override;

 private:
  void ReadFileHeader(ArchiveSource& file);
  // Whether the walk ends at the header just read, and if so ends it: at
  // the end mark, a header cut short, or bytes that cannot be a header.
  bool EndsAt(std::span<const std::uint8_t> header);
};

}  // namespace kelvane
