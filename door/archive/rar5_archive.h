// RAR 5 archives (the format of RAR 5.0 and later), self-extracting DOS
// programs included.
//
// After the 8-byte marker a RAR 5 archive is a chain of blocks, each its
// header's CRC-32, the header's size and the header (its type, flags, the
// sizes of its extra area and data area, the fields of its type, the extra
// area), then the data area. The numbers are variable-length integers of 7
// bits a byte. File headers are the entries; service headers (comments,
// recovery records, quick-open data) and the main header are passed over.
// An archive encryption header makes every later header unreadable
// without the password: the archive then lists nothing.
#pragma once

#include "door/archive/archive.h"

namespace kelvane {

class Rar5Archive : public Archive {
 public:
  Rar5Archive() : Archive(ExtractorKind::kRar) {}

  void FindFirst() override;
  void FindNext() override;
  bool Detect(std::span<const std::uint8_t> buffer, std::size_t bytes_read) override;

 private:
  void ReadToNextFileHeader();
};

}  // namespace kelvane
