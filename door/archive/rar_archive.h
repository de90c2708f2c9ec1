// RAR archives (the format of RAR 1.5 to 4.x), self-extracting DOS
// programs included.
//
// A RAR archive is a chain of blocks, each a 7-byte block head (CRC, type,
// flags, head size) with the rest of its head and, for file headers and
// blocks flagged as long, data behind the head. Only file header blocks are
// entries; every other block is passed over.
#pragma once

#include "door/archive/archive.h"

namespace kelvane {

class RarArchive : public Archive {
 public:
  RarArchive() : Archive(ExtractorKind::kRar) {}

  void FindFirst() override;
  void FindNext() override;
  bool Detect(std::span<const std::uint8_t> buffer, std::size_t bytes_read) override;

 private:
  void ReadToNextFileHeader();
};

}  // namespace kelvane
