/*
 * Lists a 7z archive from its header, which is read once and kept as a list of files. FindFirst
 * and FindNext step through that list, with reading_position_ as an index into it and not a byte
 * offset. Detect drops the list and any failure, so it has to run before another source is listed.
 */
#include "door/archive/seven_zip_archive.h"

#include "base/little_endian.h"

namespace kelvane {
namespace {

constexpr std::string_view kSignature{"7z\xBC\xAF\x27\x1C", kSevenZipSignatureSize};

}  // namespace

void SevenZipArchive::FindFirst() {
  if (!files_) {
    SevenZipHeader header = ReadSevenZipHeader(source());
    files_ = std::move(header.files);
    header_failure_ = header.failure;
  }
  reading_position_ = 0;
  TakeEntry();
}

void SevenZipArchive::FindNext() {
  TakeEntry();
}

void SevenZipArchive::TakeEntry() {
  const auto index = static_cast<std::size_t>(reading_position_);
  if (!files_ || index >= files_->size()) {
    // A header failure is reported only after the files that could be read have been handed out.
    if (header_failure_) {
      EndWalk(header_failure_->reason, header_failure_->check);
    } else {
      EndWalk(EndReason::kEndOfArchive);
    }
    return;
  }
  // Moves on before the quiet_ test, so that a quiet walk advances too.
  if (!AdvanceTo(static_cast<std::uint64_t>(index) + 1)) return;
  if (quiet_) return;
  const SevenZipFile& file = (*files_)[index];
  FillCurrentEntry(std::span(reinterpret_cast<const std::uint8_t*>(file.name.data()), file.name.size()),
                   static_cast<std::uint32_t>(file.size), static_cast<std::uint32_t>(file.packed_size),
                   file.crc ? CrcText32(*file.crc) : std::string(kCrcTextLength, ' '), NameEncoding::kUtf8);
}

bool SevenZipArchive::Detect(std::span<const std::uint8_t> buffer, std::size_t /*bytes_read*/) {
  Reinitialise();
  files_.reset();
  header_failure_.reset();
  return BytesAre(buffer, 0, kSignature);
}

}  // namespace kelvane
