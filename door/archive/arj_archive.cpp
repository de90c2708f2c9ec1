#include "door/archive/arj_archive.h"

#include <algorithm>
#include <array>
#include <optional>

#include "base/little_endian.h"
#include "door/archive/archive_source.h"

namespace kelvane {
namespace {

constexpr std::string_view kHeaderId = "\x60\xEA";

// The fixed part of every header, read at the reading position.
constexpr std::size_t kHeaderReadSize = 34;
constexpr std::size_t kBasicSizeOffset = 2;
constexpr std::size_t kFirstHeaderSizeOffset = 4;
constexpr std::size_t kCompressedSizeOffset = 16;
constexpr std::size_t kOriginalSizeOffset = 20;
constexpr std::size_t kCrcOffset = 24;
// The basic header (whose size the word at offset 2 gives) starts behind
// the id and that word; its first part is first_hdr_size bytes long and the
// name follows it. Later ARJ versions made the first part longer than the
// original 30 bytes, so the name is found through first_hdr_size.
constexpr std::size_t kBasicHeaderStart = 4;
constexpr std::uint8_t kShortestFirstHeader = 30;
// ARJ's own basic headers stay below this size (its longest is 2600 bytes);
// a larger word is not a header.
constexpr std::uint16_t kBasicSizeLimit = 2900;
constexpr std::size_t kHeaderCrcSize = 4;
constexpr std::size_t kExtendedSizeFieldSize = 2;

// A self-extracting ARJ keeps its archive in the first of these windows
// that holds an acceptable header.
struct Window {
  std::size_t first;
  std::size_t limit;
};
constexpr std::array<Window, 3> kSfxWindows = {{{6000, 6300}, {14000, 15000}, {10950, 17000}}};

constexpr std::size_t kStoredNameBytes = 255;

// One read takes a whole header of the longest kind, with its CRC and the
// first extended-header size.
constexpr std::size_t kLongestHeader = kBasicHeaderStart + kBasicSizeLimit + kHeaderCrcSize + kExtendedSizeFieldSize;

// The offset behind the header at `position`: behind its basic header, the
// basic header's CRC and every extended header (each a size word, that many
// bytes and a CRC, the chain ending with a size of 0). The size words are
// taken from the bytes already read where they reach; none when the chain
// cannot be read to its end.
std::optional<std::uint64_t> EndOfHeaders(ArchiveSource& file, std::uint64_t position, std::uint16_t basic_size,
                                          std::span<const std::uint8_t> read) {
  std::uint64_t at = position + kBasicHeaderStart + basic_size + kHeaderCrcSize;
  for (;;) {
    std::array<std::uint8_t, kExtendedSizeFieldSize> size_field{};
    const std::uint64_t in_read = at - position;
    if (in_read + kExtendedSizeFieldSize <= read.size()) {
      std::copy_n(read.begin() + static_cast<std::ptrdiff_t>(in_read), size_field.size(), size_field.begin());
    } else if (!file.ReadAllAt(at, size_field)) {
      return std::nullopt;
    }
    at += kExtendedSizeFieldSize;
    const std::uint16_t extended_size = LoadLe16(size_field, 0);
    if (extended_size == 0) return at;
    at += extended_size + kHeaderCrcSize;
  }
}

// The lowest offset in the window with the header id, a size word below the
// limit and a first-part size that leaves less than 256 bytes of name and
// comment (counted as DOS counts, in 16 bits).
std::optional<std::size_t> FindSfxHeader(std::span<const std::uint8_t> buffer, Window window) {
  std::size_t from = window.first;
  while (const auto found = FindSignature(buffer, from, window.limit, kHeaderId)) {
    const std::size_t p = *found;
    const std::uint16_t basic_size = LoadLe16(buffer, p + kBasicSizeOffset);
    const auto name_and_comment = static_cast<std::uint16_t>(basic_size - LoadByte(buffer, p + kFirstHeaderSizeOffset));
    if (basic_size < kBasicSizeLimit && name_and_comment < 256) return p;
    from = p + 1;
  }
  return std::nullopt;
}

}  // namespace

void ArjArchive::FindFirst() {
  ArchiveSource& file = source();
  const auto position = static_cast<std::uint64_t>(reading_position_);
  std::array<std::uint8_t, kLongestHeader> buffer{};
  const std::span<const std::uint8_t> header(buffer.data(), file.ReadAt(position, buffer));
  if (EndsAt(header)) return;
  // The main header is passed over like a file header, its extended
  // headers included.
  const std::optional<std::uint64_t> first_file =
      EndOfHeaders(file, position, LoadLe16(header, kBasicSizeOffset), header);
  if (!first_file) {
    EndWalk(EndReason::kTruncatedHeader, "extended headers");
    return;
  }
  if (!AdvanceTo(*first_file)) return;
  ReadFileHeader(file);
}

void ArjArchive::FindNext() {
  ArchiveSource& file = source();
  ReadFileHeader(file);
}

void ArjArchive::ReadFileHeader(ArchiveSource& file) {
  const auto position = static_cast<std::uint64_t>(reading_position_);
  std::array<std::uint8_t, kLongestHeader> buffer{};
  const std::span<const std::uint8_t> header(buffer.data(), file.ReadAt(position, buffer));
  if (EndsAt(header)) return;
  const std::uint16_t basic_size = LoadLe16(header, kBasicSizeOffset);
  const std::uint8_t first_size = LoadByte(header, kFirstHeaderSizeOffset);
  if (!quiet_) {
    // The name is the text up to the first NUL of the name-and-comment
    // part; of a longer one only the first 255 bytes are held.
    const std::size_t name_offset = std::min<std::size_t>(kBasicHeaderStart + first_size, header.size());
    const std::size_t name_length =
        std::min<std::size_t>({std::size_t{basic_size} - first_size, kStoredNameBytes, header.size() - name_offset});
    FillCurrentEntry(header.subspan(name_offset, name_length), LoadLe32(header, kOriginalSizeOffset),
                     LoadLe32(header, kCompressedSizeOffset), CrcText32(LoadLe32(header, kCrcOffset)));
  }
  const std::optional<std::uint64_t> data_start = EndOfHeaders(file, position, basic_size, header);
  if (!data_start) {
    EndWalk(EndReason::kTruncatedHeader, "extended headers");
    return;
  }
  AdvanceTo(*data_start + LoadLe32(header, kCompressedSizeOffset));
}

void ArjArchive::Prescan() {
  const std::int32_t saved_position = reading_position_;
  quiet_ = true;
  FindFirst();
  quiet_ = false;
  reading_position_ = saved_position;
  ResumeWalk();
}

bool ArjArchive::EndsAt(std::span<const std::uint8_t> header) {
  // A header can be read when its name lies behind the fixed fields and
  // inside the basic header.
  const std::uint16_t basic_size = LoadLe16(header, kBasicSizeOffset);
  const std::uint8_t first_size = LoadByte(header, kFirstHeaderSizeOffset);
  const bool has_id = BytesAre(header, 0, kHeaderId);
  if (has_id && header.size() >= kBasicHeaderStart && basic_size == 0) {
    EndWalk(EndReason::kEndOfArchive);
  } else if (!has_id && header.size() >= kHeaderId.size()) {
    EndWalk(EndReason::kDamagedHeader, "no header id");
  } else if (header.size() < kHeaderReadSize) {
    EndAtShortRead(header.size(), "header");
  } else if (basic_size >= kBasicSizeLimit) {
    EndWalk(EndReason::kDamagedHeader, "basic header size 2900 or more");
  } else if (first_size < kShortestFirstHeader) {
    EndWalk(EndReason::kDamagedHeader, "first part shorter than 30 bytes");
  } else if (first_size > basic_size) {
    EndWalk(EndReason::kDamagedHeader, "first part beyond the basic header");
  } else {
    return false;
  }
  return true;
}

bool ArjArchive::Detect(std::span<const std::uint8_t> buffer, std::size_t /*bytes_read*/) {
  Reinitialise();
  if (BytesAre(buffer, 0, "MZ")) {
    for (const Window& window : kSfxWindows) {
      if (const auto found = FindSfxHeader(buffer, window)) {
        reading_position_ = static_cast<std::int32_t>(*found);
        return true;
      }
    }
    reading_position_ = 0;
  }
  return BytesAre(buffer, 0, kHeaderId);
}

}  // namespace kelvane
