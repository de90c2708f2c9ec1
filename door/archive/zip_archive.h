// ZIP archives, self-extracting DOS programs included.
//
// The reader walks the local file headers from the start of the archive
// data and stops at the first header that is not one (the central
// directory, the end record, or damage). The sizes of an entry come from
// its local header; an entry written with its sizes in a data descriptor
// behind the data takes them from there. Names are CP437, as DOS tools
// write them, or UTF-8: with the UTF-8 flag, from a Unicode path field, or
// from an entry the central directory says was made on Unix.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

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
  // Ends the walk at a record that is not a whole local header: the
  // central directory or the end record behind the entries, a header cut
  // short, or bytes that are no header.
  void EndAtOtherRecord(std::span<const std::uint8_t> header);
  // Whether the entry whose local header is at `position` was made on Unix,
  // asked only for a name with bytes from 80h up.
  bool MadeOnUnix(std::uint64_t position, std::span<const std::uint8_t> name);
  // The central directory's hosts by local header position, sorted.
  std::vector<std::pair<std::uint64_t, std::uint8_t>> ReadEntryHosts();

  // Read once per archive, when a name first needs it.
  std::optional<std::vector<std::pair<std::uint64_t, std::uint8_t>>> hosts_;
};

}  // namespace kelvane
