// 7-Zip archives.
//
// A 7z archive keeps all its entries in one header near its end, usually
// packed with LZMA (seven_zip_header.h reads it). The reader takes the
// whole list from that header at the first FindFirst after Detect and hands
// it out one entry a call; its reading position counts the entries, since
// no entry has a header of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "door/archive/archive.h"
#include "door/archive/seven_zip_header.h"

namespace kelvane {

class SevenZipArchive : public Archive {
 public:
  SevenZipArchive() : Archive(ExtractorKind::kSevenZip) {}

  void FindFirst() override;
  void FindNext() override;
  bool Detect(std::span<const std::uint8_t> buffer, std::size_t bytes_read) override;

 private:
  void TakeEntry();

  std::optional<std::vector<SevenZipFile>> files_;
  // Why the header could not be read: what ends the walk instead of the
  // end of its list.
  std::optional<ListingEnd> header_failure_;
};

}  // namespace kelvane
