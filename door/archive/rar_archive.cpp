#include "door/archive/rar_archive.h"

#include <algorithm>
#include <array>

#include "base/little_endian.h"
#include "door/archive/archive_source.h"

namespace kelvane {
namespace {

constexpr std::string_view kMarkerBlock{"Rar!\x1A\x07\x00", 7};

// The block head.
constexpr std::size_t kBlockHeadSize = 7;
constexpr std::size_t kTypeOffset = 2;
constexpr std::size_t kFlagsOffset = 3;
constexpr std::size_t kHeadSizeOffset = 5;
constexpr std::uint8_t kArchiveHeaderType = 0x73;
constexpr std::uint8_t kFileHeaderType = 0x74;
constexpr std::uint8_t kEndOfArchiveType = 0x7B;
// A block with this flag carries data behind its head, its size in the
// 32-bit word behind the block head.
constexpr std::uint16_t kLongBlockFlag = 0x8000;
constexpr std::size_t kDataSizeOffset = 7;
// An archive header with this flag has every later head encrypted.
constexpr std::uint16_t kEncryptedHeadsFlag = 0x0080;

// The file header's fields behind the block head.
constexpr std::size_t kFileHeaderSize = 32;
constexpr std::size_t kPackedSizeOffset = 7;
constexpr std::size_t kUnpackedSizeOffset = 11;
constexpr std::size_t kFileCrcOffset = 16;
constexpr std::size_t kNameSizeOffset = 26;
constexpr std::size_t kNameOffset = 32;
// Files of 4 GB and more have the high words of both sizes in front of the
// name.
constexpr std::uint16_t kLargeFileFlag = 0x0100;
constexpr std::size_t kHighPackedSizeOffset = 32;
constexpr std::size_t kHighSizesSize = 8;

// A self-extracting RAR has its marker block within this window.
constexpr std::size_t kSfxFirst = 6000;
constexpr std::size_t kSfxLimit = 7500;

constexpr std::size_t kStoredNameBytes = 255;

}  // namespace

void RarArchive::FindFirst() {
  ReadToNextFileHeader();
}

void RarArchive::FindNext() {
  ReadToNextFileHeader();
}

void RarArchive::ReadToNextFileHeader() {
  ArchiveSource& file = source();
  // Every pass moves the reading position forward by at least a block head
  // or ends, so the walk ends at the latest at the end of the file.
  while (!at_end()) {
    const auto position = static_cast<std::uint64_t>(reading_position_);
    // One read takes the block head, a file header's fields and the first
    // 255 bytes of its name.
    std::array<std::uint8_t, kFileHeaderSize + kHighSizesSize + kStoredNameBytes> buffer{};
    const std::span<const std::uint8_t> head(buffer.data(), file.ReadAt(position, buffer));
    const std::uint8_t type = LoadByte(head, kTypeOffset);
    const std::uint16_t flags = LoadLe16(head, kFlagsOffset);
    const std::uint16_t head_size = LoadLe16(head, kHeadSizeOffset);
    if (head.size() < kBlockHeadSize) {
      EndAtShortRead(head.size(), "block head");
      return;
    }
    if (type == kEndOfArchiveType) {
      EndWalk(EndReason::kEndOfArchive);
      return;
    }
    // A head size below the block head's own size (0 included) would not
    // move the walk on: it ends the archive like the end block and like
    // heads that are encrypted.
    if (head_size == 0) {
      EndWalk(EndReason::kNoProgress, "head size 0");
      return;
    }
    if (head_size < kBlockHeadSize) {
      EndWalk(EndReason::kDamagedHeader, "head size below the block head");
      return;
    }
    if (type == kArchiveHeaderType && (flags & kEncryptedHeadsFlag)) {
      EndWalk(EndReason::kEncryptedHeaders);
      return;
    }
    if (type != kFileHeaderType) {
      std::uint64_t data_size = 0;
      if (flags & kLongBlockFlag) {
        if (head.size() < kDataSizeOffset + 4) {
          EndWalk(EndReason::kTruncatedHeader, "block data size");
          return;
        }
        data_size = LoadLe32(head, kDataSizeOffset);
      }
      AdvanceTo(position + head_size + data_size);
      continue;
    }

    const bool large = (flags & kLargeFileFlag) != 0;
    const std::size_t name_offset = kNameOffset + (large ? kHighSizesSize : 0);
    if (head_size < name_offset) {
      EndWalk(EndReason::kDamagedHeader, "file head size below its fields");
      return;
    }
    if (head.size() < name_offset) {
      EndWalk(EndReason::kTruncatedHeader, "file header");
      return;
    }
    std::uint64_t packed_size = LoadLe32(head, kPackedSizeOffset);
    if (large) packed_size |= static_cast<std::uint64_t>(LoadLe32(head, kHighPackedSizeOffset)) << 32;
    if (!quiet_) {
      // The name is NUL-padded (a Unicode form may follow the NUL); it
      // cannot reach beyond the head, and only 255 bytes of it are held.
      const std::size_t name_length = std::min<std::size_t>(
          {std::size_t{LoadLe16(head, kNameSizeOffset)}, head_size - name_offset, head.size() - name_offset});
      FillCurrentEntry(head.subspan(name_offset, name_length), LoadLe32(head, kUnpackedSizeOffset),
                       static_cast<std::uint32_t>(packed_size), CrcText32(LoadLe32(head, kFileCrcOffset)));
    }
    AdvanceTo(position + head_size + packed_size);
    return;
  }
}

bool RarArchive::Detect(std::span<const std::uint8_t> buffer, std::size_t /*bytes_read*/) {
  Reinitialise();
  if (BytesAre(buffer, 0, kMarkerBlock)) return true;
  if (!BytesAre(buffer, 0, "MZ")) return false;
  if (const auto found = FindSignature(buffer, kSfxFirst, kSfxLimit, kMarkerBlock)) {
    reading_position_ = static_cast<std::int32_t>(*found);
    return true;
  }
  return false;
}

}  // namespace kelvane
