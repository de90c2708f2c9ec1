#include "door/archive/rar5_archive.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/little_endian.h"
#include "door/archive/archive_source.h"

namespace kelvane {
namespace {

constexpr std::string_view kMarker{"Rar!\x1A\x07\x01\x00", 8};

// The block: header CRC-32, header size, then the header from its type on.
// The main (1) and service (3) headers, like any type not named here, are
// skipped.
constexpr std::size_t kHeaderCrcSize = 4;
constexpr std::uint64_t kFileHeaderType = 2;
constexpr std::uint64_t kEncryptionHeaderType = 4;
constexpr std::uint64_t kEndOfArchiveType = 5;
constexpr std::uint64_t kExtraAreaFlag = 0x0001;
constexpr std::uint64_t kDataAreaFlag = 0x0002;
// RAR limits a header to 2 MB; a larger size is damage.
constexpr std::uint64_t kLongestHeader = 2 * 1024 * 1024;

// The file header's fields behind the common ones.
constexpr std::uint64_t kDirectoryFlag = 0x0001;
constexpr std::uint64_t kTimeFieldFlag = 0x0002;
constexpr std::uint64_t kCrcFieldFlag = 0x0004;
constexpr std::size_t kTimeFieldSize = 4;
constexpr std::size_t kCrcFieldSize = 4;

// One read takes the block's start: a file header's fields come to little
// more than a hundred bytes, and of the name only 255 bytes are held.
constexpr std::size_t kBlockReadSize = 512;
constexpr std::size_t kStoredNameBytes = 255;

// A DOS self-extractor keeps its archive within the window RAR's own DOS
// self-extractors use.
constexpr std::size_t kSfxFirst = 6000;
constexpr std::size_t kSfxLimit = 7500;

// Reads the variable-length integers of a header: 7 bits a byte, lowest
// first, the high bit saying another byte follows; at most 10 bytes.
class VintReader {
 public:
  explicit VintReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint64_t> Next() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 70 && at_ < bytes_.size(); shift += 7) {
      const std::uint8_t byte = bytes_[at_++];
      if (shift == 63 && (byte & 0x7E) != 0) return std::nullopt;  // beyond 64 bits
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    return std::nullopt;
  }

  bool Skip(std::size_t count) {
    if (count > bytes_.size() - at_) return false;
    at_ += count;
    return true;
  }

  std::size_t at() const { return at_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

}  // namespace

void Rar5Archive::FindFirst() {
  // The first block follows the marker.
  std::array<std::uint8_t, kMarker.size()> marker{};
  const auto position = static_cast<std::uint64_t>(reading_position_);
  const std::size_t marker_read = source().ReadAt(position, marker);
  if (marker_read < marker.size()) {
    EndAtShortRead(marker_read, "marker");
    return;
  }
  if (!BytesAre(marker, 0, kMarker)) {
    EndWalk(EndReason::kDamagedHeader, "no marker");
    return;
  }
  if (!AdvanceTo(position + kMarker.size())) return;
  ReadToNextFileHeader();
}

void Rar5Archive::FindNext() {
  ReadToNextFileHeader();
}

void Rar5Archive::ReadToNextFileHeader() {
  ArchiveSource& file = source();
  // Every pass moves the reading position forward by at least a block's
  // CRC and size, or ends, so the walk ends at the latest at the end of
  // the file.
  while (!at_end()) {
    const auto position = static_cast<std::uint64_t>(reading_position_);
    std::array<std::uint8_t, kBlockReadSize> buffer{};
    const std::span<const std::uint8_t> read(buffer.data(), file.ReadAt(position, buffer));
    VintReader block(read);
    const bool crc_read = block.Skip(kHeaderCrcSize);
    const std::optional<std::uint64_t> header_size = crc_read ? block.Next() : std::nullopt;
    if (!header_size) {
      // The bytes end before the size does, or it runs beyond 64 bits.
      if (!crc_read || block.at() == read.size()) {
        EndAtShortRead(read.size(), "header size");
      } else {
        EndWalk(EndReason::kDamagedHeader, "header size beyond 64 bits");
      }
      return;
    }
    if (*header_size == 0) {
      EndWalk(EndReason::kDamagedHeader, "header size 0");
      return;
    }
    if (*header_size > kLongestHeader) {
      EndWalk(EndReason::kDamagedHeader, "header size beyond 2 MB");
      return;
    }
    const std::size_t header_start = block.at();
    const std::uint64_t header_end = header_start + *header_size;
    // A field the header does not give: the bytes end inside the header,
    // or the field would reach beyond it.
    const auto end_inside_header = [&](std::string_view check) {
      const bool bytes_end = read.size() < buffer.size() && read.size() < header_end;
      EndWalk(bytes_end ? EndReason::kTruncatedHeader : EndReason::kDamagedHeader, check);
    };
    // The fields are read only from the header itself.
    VintReader fields(read.first(std::min<std::uint64_t>(read.size(), header_end)));
    fields.Skip(header_start);
    const std::optional<std::uint64_t> type = fields.Next();
    const std::optional<std::uint64_t> flags = fields.Next();
    std::optional<std::uint64_t> extra_size = 0;
    std::optional<std::uint64_t> data_size = 0;
    if (flags && (*flags & kExtraAreaFlag)) extra_size = fields.Next();
    if (flags && (*flags & kDataAreaFlag)) data_size = fields.Next();
    if (!type || !extra_size || !data_size) {
      end_inside_header("block fields");
      return;
    }
    if (*type == kEndOfArchiveType) {
      EndWalk(EndReason::kEndOfArchive);
      return;
    }
    if (*type == kEncryptionHeaderType) {
      EndWalk(EndReason::kEncryptedHeaders);
      return;
    }
    if (*data_size > static_cast<std::uint64_t>(INT32_MAX)) {
      EndWalk(EndReason::kBeyondReach, "data size");
      return;
    }
    const std::uint64_t next = position + header_end + *data_size;
    if (*type != kFileHeaderType) {
      // The main header, service headers and blocks of kinds unknown here.
      AdvanceTo(next);
      continue;
    }

    const std::optional<std::uint64_t> file_flags = fields.Next();
    const std::optional<std::uint64_t> unpacked_size = fields.Next();
    const std::optional<std::uint64_t> attributes = fields.Next();
    if (!file_flags || !unpacked_size || !attributes ||
        ((*file_flags & kTimeFieldFlag) && !fields.Skip(kTimeFieldSize))) {
      end_inside_header("file fields");
      return;
    }
    std::optional<std::uint32_t> crc;
    if (*file_flags & kCrcFieldFlag) {
      crc = LoadLe32(read, fields.at());
      if (!fields.Skip(kCrcFieldSize)) {
        end_inside_header("file CRC");
        return;
      }
    }
    const std::optional<std::uint64_t> compression = fields.Next();
    const std::optional<std::uint64_t> host = fields.Next();
    const std::optional<std::uint64_t> name_length = fields.Next();
    // The name lies inside the header; only its first 255 bytes are held,
    // and they need to have been read.
    if (!compression || !host || !name_length) {
      end_inside_header("file fields");
      return;
    }
    if (*name_length > header_end - fields.at()) {
      EndWalk(EndReason::kDamagedHeader, "name beyond its header");
      return;
    }
    if (!quiet_) {
      const std::size_t held = std::min<std::uint64_t>(*name_length, kStoredNameBytes);
      if (held > read.size() - fields.at()) {
        EndWalk(EndReason::kTruncatedHeader, "name");
        return;
      }
      // A directory is no file to list: it has no size of its own.
      const std::uint64_t size = (*file_flags & kDirectoryFlag) ? 0 : *unpacked_size;
      FillCurrentEntry(read.subspan(fields.at(), held), static_cast<std::uint32_t>(size),
                       static_cast<std::uint32_t>(*data_size), crc ? CrcText32(*crc) : std::string(kCrcTextLength, ' '),
                       NameEncoding::kUtf8);
    }
    AdvanceTo(next);
    return;
  }
}

bool Rar5Archive::Detect(std::span<const std::uint8_t> buffer, std::size_t /*bytes_read*/) {
  Reinitialise();
  if (BytesAre(buffer, 0, kMarker)) return true;
  if (!BytesAre(buffer, 0, "MZ")) return false;
  if (const auto found = FindSignature(buffer, kSfxFirst, kSfxLimit, kMarker)) {
    reading_position_ = static_cast<std::int32_t>(*found);
    return true;
  }
  return false;
}

}  // namespace kelvane
