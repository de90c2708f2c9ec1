// ARC and PAK archives, self-extracting DOS programs included.
//
// An ARC archive is a chain of 29-byte headers (25 bytes for the oldest
// stored method), each starting with the marker 1Ah and followed by its
// compressed data; a header with method 0 ends the archive.
#pragma once

#include "door/archive/archive.h"

namespace kelvane {

class ArcArchive : public Archive {
 public:
  ArcArchive() : Archive(ExtractorKind::kArc) {}

  void FindFirst() override;
  void FindNext() override;
  bool Detect(std::span<const std::uint8_t> buffer, std::size_t bytes_read) override;

 private:
  void ReadHeader();
};

}  // namespace kelvane
