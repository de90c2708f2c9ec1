#include "door/archive/lha_archive.h"

#include <array>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "door/archive/archive_source.h"

namespace kelvane {
namespace {

// The fixed part read at the reading position.
constexpr std::size_t kHeaderReadSize = 22;
constexpr std::size_t kHeaderSizeOffset = 0;
constexpr std::size_t kMethodOffset = 2;     // "-lh5-", "-lz4-", ...
constexpr std::size_t kMethodEndOffset = 6;  // the method id's closing "-"
constexpr std::size_t kCompressedSizeOffset = 7;
constexpr std::size_t kOriginalSizeOffset = 11;
constexpr std::size_t kLevelOffset = 20;

// Level 0 and 1: the name's length byte, the name, the CRC-16. A level-0
// header ends behind the CRC unless it carries an extension (LHA for Unix
// adds one); a level-1 header adds at least the OS byte and the first
// extended-header size, its extended headers being counted in the
// compressed size. The header-size byte counts the header without its
// first two bytes, so it tells where the data starts in every case.
constexpr std::size_t kNameLengthOffset = 21;
constexpr std::size_t kNameOffset = 22;
constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kHeaderSizeUncounted = 2;
constexpr std::size_t kLevel0ShortestHeader = 24;  // plus the name
constexpr std::size_t kLevel1Addition = 3;         // OS byte and first extended size

// Level 2: a 16-bit header size counting the whole header, extended
// headers included.
constexpr std::size_t kLevel2CrcOffset = 21;
constexpr std::size_t kLevel2FirstExtendedSizeOffset = 24;
constexpr std::size_t kLevel2FixedSize = 26;
// An extended header: its type, its data, the size of the next one; its
// own size counts all three.
constexpr std::size_t kExtendedShortest = 3;
constexpr std::uint8_t kFileNameExtension = 0x01;
constexpr std::uint8_t kDirectoryExtension = 0x02;
constexpr std::uint8_t kLhaDirectorySeparator = 0xFF;

// A self-extracting LHA or LArc has its first header's method id within
// these limits.
constexpr std::size_t kLarcMarkLimit = 1000;
constexpr std::size_t kLzMethodLimit = 1000;
constexpr std::size_t kLhMethodLimit = 2000;
constexpr std::size_t kMethodIdOffset = 2;

bool HasMethodId(std::span<const std::uint8_t> header) {
  return BytesAre(header, kMethodOffset, "-l") && LoadByte(header, kMethodEndOffset) == '-';
}

}  // namespace

void LhaArchive::FindFirst() {
  ReadHeader();
}

void LhaArchive::FindNext() {
  ReadHeader();
}

void LhaArchive::ReadHeader() {
  ArchiveSource& file = source();
  const auto position = static_cast<std::uint64_t>(reading_position_);
  // One read takes a whole level-0 or level-1 header: its size byte counts
  // all but two of its bytes.
  std::array<std::uint8_t, 255 + kHeaderSizeUncounted> buffer{};
  const std::span<const std::uint8_t> header(buffer.data(), file.ReadAt(position, buffer));
  // A short read is the normal end: the 0 byte that closes the archive.
  // A header without a method id is damage or data behind the archive.
  if (header.size() < kHeaderReadSize || !HasMethodId(header)) {
    if (LoadByte(header, kHeaderSizeOffset) == 0 && !header.empty()) {
      EndWalk(EndReason::kEndOfArchive);
    } else if (header.size() < kHeaderReadSize) {
      EndAtShortRead(header.size(), "header");
    } else {
      EndWalk(EndReason::kDamagedHeader, "no method id");
    }
    return;
  }
  const std::uint8_t level = LoadByte(header, kLevelOffset);
  if (level == 2) {
    ReadLevel2Header(file, header);
    return;
  }
  const std::uint8_t header_size = LoadByte(header, kHeaderSizeOffset);
  const std::uint8_t name_length = LoadByte(header, kNameLengthOffset);
  const std::size_t shortest = kLevel0ShortestHeader + name_length + (level == 1 ? kLevel1Addition : 0);
  const std::size_t header_length = header_size + kHeaderSizeUncounted;
  if (level > 2) {
    EndWalk(EndReason::kUnsupportedHeader, "header level above 2");
    return;
  }
  if (header_length < shortest) {
    EndWalk(EndReason::kDamagedHeader, "header size below its fields");
    return;
  }
  // The name and the CRC behind it are read in quiet mode too.
  if (header.size() < kNameOffset + name_length + kCrcSize) {
    EndWalk(EndReason::kTruncatedHeader, "name and CRC");
    return;
  }
  const std::uint32_t compressed_size = LoadLe32(header, kCompressedSizeOffset);
  if (!quiet_) {
    FillCurrentEntry(header.subspan(kNameOffset, name_length), LoadLe32(header, kOriginalSizeOffset), compressed_size,
                     CrcText16(LoadLe16(header, kNameOffset + name_length)));
  }
  AdvanceTo(position + header_length + compressed_size);
}

void LhaArchive::ReadLevel2Header(ArchiveSource& file, std::span<const std::uint8_t> first_read) {
  const auto position = static_cast<std::uint64_t>(reading_position_);
  const std::uint16_t header_size = LoadLe16(first_read, kHeaderSizeOffset);
  if (header_size < kLevel2FixedSize) {
    EndWalk(EndReason::kDamagedHeader, "level-2 header size below 26");
    return;
  }
  // Most level-2 headers lie within the first read; a longer one is read
  // whole.
  std::vector<std::uint8_t> longer;
  std::span<const std::uint8_t> header = first_read.first(std::min<std::size_t>(header_size, first_read.size()));
  if (header.size() < header_size) {
    longer.resize(header_size);
    if (!file.ReadAllAt(position, longer)) {
      EndWalk(EndReason::kTruncatedHeader, "level-2 header");
      return;
    }
    header = longer;
  }
  std::string directory;
  std::string file_name;
  std::size_t offset = kLevel2FixedSize;
  std::size_t extended_size = LoadLe16(header, kLevel2FirstExtendedSizeOffset);
  while (extended_size != 0) {
    if (extended_size < kExtendedShortest) {
      EndWalk(EndReason::kDamagedHeader, "extended header shorter than 3 bytes");
      return;
    }
    if (extended_size > header.size() - offset) {
      EndWalk(EndReason::kDamagedHeader, "extended header beyond the header");
      return;
    }
    const std::span<const std::uint8_t> data(header.data() + offset + 1, extended_size - kExtendedShortest);
    const std::string text(data.begin(), data.end());
    if (header[offset] == kFileNameExtension) file_name = text;
    if (header[offset] == kDirectoryExtension) directory = text;
    const std::size_t next_size = LoadLe16(header, offset + extended_size - 2);
    offset += extended_size;
    extended_size = next_size;
  }
  const std::uint32_t compressed_size = LoadLe32(header, kCompressedSizeOffset);
  if (!quiet_) {
    // The stored path is the directory, its parts separated by FFh, and
    // the file name; it is kept with DOS separators.
    for (char& c : directory) {
      if (static_cast<std::uint8_t>(c) == kLhaDirectorySeparator) c = '\\';
    }
    if (!directory.empty() && directory.back() != '\\') directory += '\\';
    const std::string path = directory + file_name;
    FillCurrentEntry(std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()),
                     LoadLe32(header, kOriginalSizeOffset), compressed_size,
                     CrcText16(LoadLe16(header, kLevel2CrcOffset)));
  }
  AdvanceTo(position + header_size + compressed_size);
}

bool LhaArchive::Detect(std::span<const std::uint8_t> buffer, std::size_t /*bytes_read*/) {
  Reinitialise();
  if (BytesAre(buffer, 0, "MZ") || FindSignature(buffer, 0, kLarcMarkLimit, "LARC V")) {
    // The header starts two bytes before its method id.
    auto found = FindSignature(buffer, kMethodIdOffset, kLzMethodLimit, "-lz");
    if (!found) found = FindSignature(buffer, kMethodIdOffset, kLhMethodLimit, "-lh");
    if (found) {
      reading_position_ = static_cast<std::int32_t>(*found - kMethodIdOffset);
      return true;
    }
    reading_position_ = 0;
  }
  return HasMethodId(buffer);
}

}  // namespace kelvane
