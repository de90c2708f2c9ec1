// LHA and LArc archives, self-extracting DOS programs included.
//
// An LHA archive is a chain of headers, each followed by its compressed
// data, closed by a 0 byte. Level-0 and level-1 headers hold the name
// themselves; a level-2 header is a 16-bit-sized block whose name is kept
// in its extended headers.
#pragma once

#include "door/archive/archive.h"

namespace kelvane {

class ArchiveSource;

class LhaArchive : public Archive {
 public:
  LhaArchive() : Archive(ExtractorKind::kLha) {}

  void FindFirst() override;
  void FindNext() override;
  bool Detect(std::span<const std::uint8_t> buffer, std::size_t bytes_read) override;

 private:
  void ReadHeader();
  void ReadLevel2Header(ArchiveSource& file, std::span<const std::uint8_t> first_read);
};

}  // namespace kelvane
