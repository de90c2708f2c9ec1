// ZIP archives, self-extracting DOS programs included.
//
// The reader walks the local file headers from the start of the archive
// data and stops at the first header that is not one (the central
// directory, the end record, or damage). The sizes of an entry come from
// its local header; an entry written with its sizes in a data descriptor
// behind the data takes them from there.
#pragma once

#include "door/archive/archive.h"

namespace kelvane {

class ZipArchive : public Archive {
 public:
  ZipArchive() : Archive(ExtractorKind::kZip) {}

  void FindFirst() override;
  void FindNext() override;
  bool Detect(std::span<const std::uint8_t> buffer, std::size_t bytes_read) override;

 private:
  void ReadLocalHeader();
};

}  // namespace kelvane
