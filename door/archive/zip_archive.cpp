#include "door/archive/zip_archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "door/archive/archive_bytes.h"
#include "door/archive/archive_source.h"

namespace kelvane {
namespace {

using archive_bytes::BytesAre;
using archive_bytes::Le16;
using archive_bytes::Le32;
using archive_bytes::Le64;

constexpr std::string_view kLocalHeaderSignature = "PK\x03\x04";
constexpr std::string_view kCentralHeaderSignature = "PK\x01\x02";
constexpr std::string_view kEndRecordSignature = "PK\x05\x06";
constexpr std::string_view kDescriptorSignature = "PK\x07\x08";

// What is read at the reading position: a 4-byte signature and 42 bytes
// more, the size of the longest fixed header that can stand there.
constexpr std::size_t kHeaderReadSize = 46;

// Local file header.
constexpr std::size_t kFlagsOffset = 6;
constexpr std::size_t kCrcOffset = 14;
constexpr std::size_t kCompressedSizeOffset = 18;
constexpr std::size_t kUncompressedSizeOffset = 22;
constexpr std::size_t kNameLengthOffset = 26;
constexpr std::size_t kExtraLengthOffset = 28;
constexpr std::size_t kNameOffset = 30;
constexpr std::uint16_t kSizesInDescriptorFlag = 0x0008;

// A 32-bit size of all ones says that the real size is in the Zip64 extra
// field (id 1) behind the name: its 64-bit fields hold, in this order and
// each only when its 32-bit field says so, the uncompressed and the
// compressed size. zip writes such headers for data it reads from a pipe.
constexpr std::uint32_t kSizeInZip64Field = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::size_t kExtraFieldHeaderSize = 4;  // id and data size, 16 bits each

// Data descriptor, with or without its signature, with 32- or 64-bit sizes.
constexpr std::size_t kSignedDescriptorCrcOffset = 4;
constexpr std::size_t kSignedDescriptorSizesOffset = 8;
constexpr std::size_t kSignedDescriptorSize = 16;
constexpr std::size_t kSignedDescriptor64Size = 24;
constexpr std::size_t kUnsignedDescriptorSize = 12;
constexpr std::size_t kUnsignedDescriptor64Size = 20;

// A self-extracting ZIP keeps its archive within this window.
constexpr std::size_t kSfxFirst = 14000;
constexpr std::size_t kSfxLimit = 16000;

constexpr std::size_t kStoredNameBytes = 255;

struct DataDescriptor {
  std::uint32_t crc = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t end = 0;  // the offset behind the descriptor: the next header
};

// Whether a header (all ZIP records start with "PK") or the end of the file
// stands at offset: what has to follow a data descriptor.
bool HeaderOrEndAt(ArchiveSource& file, std::uint64_t offset) {
  std::array<std::uint8_t, 2> bytes{};
  const std::size_t count = file.ReadAt(offset, bytes);
  return count == 0 || (count == bytes.size() && BytesAre(bytes, 0, "PK"));
}

// The descriptor at `at` when its compressed size is the length of the data
// from data_start to `at` and a header or the end of the file follows it.
// The 32-bit form is tried before the 64-bit one; what follows tells them
// apart, as the first half of a 64-bit size reads like a 32-bit one.
std::optional<DataDescriptor> DescriptorAt(ArchiveSource& file, std::uint64_t data_start, std::uint64_t at,
                                           bool has_signature) {
  std::array<std::uint8_t, kSignedDescriptor64Size> bytes{};
  const std::size_t count = file.ReadAt(at, bytes);
  const std::span<const std::uint8_t> read(bytes.data(), count);
  const std::size_t crc_offset = has_signature ? kSignedDescriptorCrcOffset : 0;
  const std::size_t sizes_offset = has_signature ? kSignedDescriptorSizesOffset : kSignedDescriptorCrcOffset;
  const std::uint64_t data_length = at - data_start;
  const std::size_t size32 = has_signature ? kSignedDescriptorSize : kUnsignedDescriptorSize;
  const std::size_t size64 = has_signature ? kSignedDescriptor64Size : kUnsignedDescriptor64Size;
  if (count >= size32 && Le32(read, sizes_offset) == data_length && HeaderOrEndAt(file, at + size32)) {
    return DataDescriptor{Le32(read, crc_offset), Le32(read, sizes_offset), Le32(read, sizes_offset + 4), at + size32};
  }
  if (count >= size64 && Le64(read, sizes_offset) == data_length && HeaderOrEndAt(file, at + size64)) {
    return DataDescriptor{Le32(read, crc_offset), Le64(read, sizes_offset), Le64(read, sizes_offset + 8), at + size64};
  }
  return std::nullopt;
}

// The data descriptor of an entry whose data starts at data_start. The data
// is searched for a descriptor whose compressed size is the length of the
// data before it: one with its signature, or one without it standing right
// before the next header. The search gives up at the central directory, so
// it never reads further than the archive's entries.
std::optional<DataDescriptor> FindDataDescriptor(ArchiveSource& file, std::uint64_t data_start) {
  constexpr std::size_t kChunkSize = 16384;
  constexpr std::size_t kSignatureSize = 4;
  std::array<std::uint8_t, kChunkSize> chunk{};
  std::uint64_t offset = data_start;
  while (offset <= static_cast<std::uint64_t>(INT32_MAX)) {
    const std::size_t count = file.ReadAt(offset, chunk);
    if (count < kSignatureSize) return std::nullopt;
    const std::span<const std::uint8_t> read(chunk.data(), count);
    for (std::size_t i = 0; i + kSignatureSize <= count; ++i) {
      const void* found = std::memchr(read.data() + i, 'P', count - kSignatureSize + 1 - i);
      if (found == nullptr) break;
      i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - read.data());
      const std::uint64_t at = offset + i;
      if (BytesAre(read, i, kDescriptorSignature)) {
        if (auto descriptor = DescriptorAt(file, data_start, at, true)) return descriptor;
        continue;
      }
      const bool central = BytesAre(read, i, kCentralHeaderSignature) || BytesAre(read, i, kEndRecordSignature);
      if (central || BytesAre(read, i, kLocalHeaderSignature)) {
        for (const std::size_t size : {kUnsignedDescriptorSize, kUnsignedDescriptor64Size}) {
          if (at - data_start < size) continue;
          auto descriptor = DescriptorAt(file, data_start, at - size, false);
          if (descriptor && descriptor->end == at) return descriptor;
        }
        if (central) return std::nullopt;
      }
    }
    offset += count - (kSignatureSize - 1);
  }
  return std::nullopt;
}

struct EntrySizes {
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
};

// Replaces the sizes marked kSizeInZip64Field by those of the Zip64 extra
// field among the extra fields at `extra_offset`. False when a marked size
// is not there: the header cannot say where its data ends.
bool ReadZip64Sizes(ArchiveSource& file, std::uint64_t extra_offset, std::uint16_t extra_length, EntrySizes& sizes) {
  const bool uncompressed_marked = sizes.uncompressed == kSizeInZip64Field;
  const bool compressed_marked = sizes.compressed == kSizeInZip64Field;
  if (!uncompressed_marked && !compressed_marked) return true;
  std::vector<std::uint8_t> extra(extra_length);
  const std::span<const std::uint8_t> fields(extra.data(), file.ReadAt(extra_offset, extra));
  for (std::size_t at = 0; at + kExtraFieldHeaderSize <= fields.size();) {
    const std::uint16_t id = Le16(fields, at);
    const std::size_t data_size = Le16(fields, at + 2);
    const std::size_t data = at + kExtraFieldHeaderSize;
    if (data_size > fields.size() - data) return false;
    if (id == kZip64ExtraId) {
      const std::span<const std::uint8_t> field = fields.subspan(data, data_size);
      std::size_t next = 0;
      for (const auto& [marked, size] :
           {std::pair{uncompressed_marked, &sizes.uncompressed}, std::pair{compressed_marked, &sizes.compressed}}) {
        if (!marked) continue;
        if (field.size() - next < 8) return false;
        *size = Le64(field, next);
        next += 8;
      }
      return true;
    }
    at = data + data_size;
  }
  return false;
}

}  // namespace

void ZipArchive::FindFirst() {
  ReadLocalHeader();
}

void ZipArchive::FindNext() {
  ReadLocalHeader();
}

void ZipArchive::ReadLocalHeader() {
  ArchiveSource& file = source();
  const auto position = static_cast<std::uint64_t>(reading_position_);
  // One read takes the fixed part and the first 255 bytes of the name.
  std::array<std::uint8_t, kNameOffset + kStoredNameBytes> buffer{};
  const std::span<const std::uint8_t> header(buffer.data(), file.ReadAt(position, buffer));
  // A central directory header, the end record or any other signature ends
  // the walk: only local headers are entries.
  if (header.size() < kHeaderReadSize || !BytesAre(header, 0, kLocalHeaderSignature)) {
    at_end_ = true;
    return;
  }
  const std::uint16_t name_length = Le16(header, kNameLengthOffset);
  const std::uint16_t extra_length = Le16(header, kExtraLengthOffset);
  std::uint32_t crc = Le32(header, kCrcOffset);
  EntrySizes sizes{Le32(header, kCompressedSizeOffset), Le32(header, kUncompressedSizeOffset)};
  const std::uint64_t extra_offset = position + kNameOffset + name_length;
  const std::uint64_t data_start = extra_offset + extra_length;
  const bool sizes_in_descriptor = Le16(header, kFlagsOffset) & kSizesInDescriptorFlag;
  if (!sizes_in_descriptor && !ReadZip64Sizes(file, extra_offset, extra_length, sizes)) {
    at_end_ = true;
    return;
  }
  std::uint64_t compressed_size = sizes.compressed;
  std::uint64_t uncompressed_size = sizes.uncompressed;
  std::uint64_t next = data_start + compressed_size;

  if (sizes_in_descriptor) {
    const std::optional<DataDescriptor> descriptor = FindDataDescriptor(file, data_start);
    if (!descriptor) {
      at_end_ = true;
      return;
    }
    crc = descriptor->crc;
    compressed_size = descriptor->compressed_size;
    uncompressed_size = descriptor->uncompressed_size;
    next = descriptor->end;
  }

  if (!quiet_) {
    // Of a longer name only the first 255 bytes are held; the rest is
    // passed over with the header.
    const std::span<const std::uint8_t> name =
        header.subspan(kNameOffset, std::min<std::size_t>(name_length, header.size() - kNameOffset));
    FillCurrentEntry(name, static_cast<std::uint32_t>(uncompressed_size), static_cast<std::uint32_t>(compressed_size),
                     CrcText32(crc));
  }
  AdvanceTo(next);
}

bool ZipArchive::Detect(std::span<const std::uint8_t> buffer, std::size_t /*bytes_read*/) {
  Reinitialise();
  if (BytesAre(buffer, 0, "MZ")) {
    if (const auto found = FindSignature(buffer, kSfxFirst, kSfxLimit, kLocalHeaderSignature)) {
      reading_position_ = static_cast<std::int32_t>(*found);
      return true;
    }
    reading_position_ = 0;
  }
  return BytesAre(buffer, 0, kLocalHeaderSignature);
}

}  // namespace kelvane
