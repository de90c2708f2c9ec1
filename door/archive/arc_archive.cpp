#include "door/archive/arc_archive.h"

#include <array>

#include "base/little_endian.h"
#include "door/archive/archive_source.h"

namespace kelvane {
namespace {

constexpr std::uint8_t kMarker = 0x1A;
constexpr std::size_t kHeaderSize = 29;
constexpr std::size_t kMethodOffset = 1;
constexpr std::size_t kNameOffset = 2;
constexpr std::size_t kNameSize = 13;
constexpr std::size_t kCompressedSizeOffset = 15;
constexpr std::size_t kCrcOffset = 23;
constexpr std::size_t kOriginalSizeOffset = 25;
constexpr std::uint8_t kEndMethod = 0;
// The first ARC versions stored files with method 1 and a header without
// the original size, which is then the compressed size.
constexpr std::uint8_t kOldStoredMethod = 1;
constexpr std::size_t kOldHeaderSize = 25;

// A self-extracting ARC ends its program with "it?" 00h, the archive
// starting at the 1Ah behind it.
constexpr std::string_view kSfxMark{"it?\0\x1A", 5};
constexpr std::size_t kSfxFirst = 8400;
constexpr std::size_t kSfxLimit = 9000;
constexpr std::size_t kSfxArchiveOffset = 4;

}  // namespace

void ArcArchive::FindFirst() {
  ReadHeader();
}

void ArcArchive::FindNext() {
  ReadHeader();
}

void ArcArchive::ReadHeader() {
  ArchiveSource& file = source();
  const auto position = static_cast<std::uint64_t>(reading_position_);
  std::array<std::uint8_t, kHeaderSize> buffer{};
  const std::span<const std::uint8_t> header(buffer.data(), file.ReadAt(position, buffer));
  const std::uint8_t method = LoadByte(header, kMethodOffset);
  const std::size_t header_size = method == kOldStoredMethod ? kOldHeaderSize : kHeaderSize;
  // A header without its marker is damage or data behind the archive.
  if (header.size() < header_size || LoadByte(header, 0) != kMarker || method == kEndMethod) {
    if (LoadByte(header, 0) == kMarker && header.size() > kMethodOffset && method == kEndMethod) {
      EndWalk(EndReason::kEndOfArchive);
    } else if (!header.empty() && LoadByte(header, 0) != kMarker) {
      EndWalk(EndReason::kDamagedHeader, "no header marker");
    } else {
      EndAtShortRead(header.size(), "header");
    }
    return;
  }
  const std::uint32_t compressed_size = LoadLe32(header, kCompressedSizeOffset);
  if (!quiet_) {
    const std::uint32_t original_size =
        method == kOldStoredMethod ? compressed_size : LoadLe32(header, kOriginalSizeOffset);
    FillCurrentEntry(header.subspan(kNameOffset, kNameSize), original_size, compressed_size,
                     CrcText16(LoadLe16(header, kCrcOffset)));
  }
  AdvanceTo(position + header_size + compressed_size);
}

bool ArcArchive::Detect(std::span<const std::uint8_t> buffer, std::size_t /*bytes_read*/) {
  Reinitialise();
  if (BytesAre(buffer, 0, "MZ")) {
    if (const auto found = FindSignature(buffer, kSfxFirst, kSfxLimit, kSfxMark)) {
      reading_position_ = static_cast<std::int32_t>(*found + kSfxArchiveOffset);
      return true;
    }
    reading_position_ = 0;
  }
  // 1Ah "HP" and 1Ah "ST" start archives of other programs.
  return LoadByte(buffer, 0) == kMarker && !BytesAre(buffer, 0, "\x1AHP") && !BytesAre(buffer, 0, "\x1AST");
}

}  // namespace kelvane
