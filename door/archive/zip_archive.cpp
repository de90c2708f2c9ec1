#include "door/archive/zip_archive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <zlib.h>

#include "base/little_endian.h"
#include "door/archive/archive_source.h"
#include "door/archive/entry_names.h"

namespace kelvane {
namespace {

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
// The name (and comment) are UTF-8: what Windows, 7-Zip and Python write
// for names beyond ASCII.
constexpr std::uint16_t kUtf8NamesFlag = 0x0800;

// Info-ZIP's Unicode path field: a version byte (1), the CRC-32 of the
// header's name field, and the name in UTF-8. A tool that renamed the entry
// without knowing the field left a CRC that no longer fits: the field is
// then stale and the header's name holds.
constexpr std::uint16_t kUnicodePathExtraId = 0x7075;
constexpr std::uint8_t kUnicodePathVersion = 1;
constexpr std::size_t kUnicodePathCrcOffset = 1;
constexpr std::size_t kUnicodePathNameOffset = 5;

// The end record (behind it only the archive comment of up to 65535
// bytes) gives the central directory's size and offset; its records give
// the host each entry was made on and where its local header is. The
// offsets are those the archiver wrote: with a program put in front
// afterwards they are short by its length, which the directory's real
// place behind the local headers tells.
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kLongestComment = 65535;
constexpr std::size_t kEndDirectorySizeOffset = 12;
constexpr std::size_t kEndDirectoryOffsetOffset = 16;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kCentralHostOffset = 5;  // the high byte of "version made by"
constexpr std::size_t kCentralNameLengthOffset = 28;
constexpr std::size_t kCentralExtraLengthOffset = 30;
constexpr std::size_t kCentralCommentLengthOffset = 32;
constexpr std::size_t kCentralLocalOffsetOffset = 42;
constexpr std::uint8_t kUnixHost = 3;
// As much of the central directory as is read for the hosts: the records
// of far more entries than a listing shows.
constexpr std::size_t kCentralDirectoryReadLimit = 1 << 20;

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
  if (count >= size32 && LoadLe32(read, sizes_offset) == data_length && HeaderOrEndAt(file, at + size32)) {
    return DataDescriptor{LoadLe32(read, crc_offset), LoadLe32(read, sizes_offset), LoadLe32(read, sizes_offset + 4),
                          at + size32};
  }
  if (count >= size64 && LoadLe64(read, sizes_offset) == data_length && HeaderOrEndAt(file, at + size64)) {
    return DataDescriptor{LoadLe32(read, crc_offset), LoadLe64(read, sizes_offset), LoadLe64(read, sizes_offset + 8),
                          at + size64};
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

// The data of the first extra field with this id among the fields; none
// when there is none, or the fields break off before it.
std::optional<std::span<const std::uint8_t>> FindExtraField(std::span<const std::uint8_t> fields, std::uint16_t id) {
  for (std::size_t at = 0; at + kExtraFieldHeaderSize <= fields.size();) {
    const std::size_t data_size = LoadLe16(fields, at + 2);
    const std::size_t data = at + kExtraFieldHeaderSize;
    if (data_size > fields.size() - data) return std::nullopt;
    if (LoadLe16(fields, at) == id) return fields.subspan(data, data_size);
    at = data + data_size;
  }
  return std::nullopt;
}

// Replaces the sizes marked kSizeInZip64Field by those of the Zip64 extra
// field among the extra fields. False when a marked size is not there: the
// header cannot say where its data ends.
bool ReadZip64Sizes(std::span<const std::uint8_t> fields, EntrySizes& sizes) {
  const bool uncompressed_marked = sizes.uncompressed == kSizeInZip64Field;
  const bool compressed_marked = sizes.compressed == kSizeInZip64Field;
  if (!uncompressed_marked && !compressed_marked) return true;
  const std::optional<std::span<const std::uint8_t>> field = FindExtraField(fields, kZip64ExtraId);
  if (!field) return false;
  std::size_t next = 0;
  for (const auto& [marked, size] :
       {std::pair{uncompressed_marked, &sizes.uncompressed}, std::pair{compressed_marked, &sizes.compressed}}) {
    if (!marked) continue;
    if (field->size() - next < 8) return false;
    *size = LoadLe64(*field, next);
    next += 8;
  }
  return true;
}

// The UTF-8 name of a Unicode path field that belongs to the name field
// `stored`; none when there is no such field or it is stale.
std::optional<std::string> UnicodePath(std::span<const std::uint8_t> fields, std::span<const std::uint8_t> stored) {
  const std::optional<std::span<const std::uint8_t>> field = FindExtraField(fields, kUnicodePathExtraId);
  if (!field || field->size() < kUnicodePathNameOffset || (*field)[0] != kUnicodePathVersion) return std::nullopt;
  const auto crc = static_cast<std::uint32_t>(crc32(0, stored.data(), static_cast<uInt>(stored.size())));
  if (LoadLe32(*field, kUnicodePathCrcOffset) != crc) return std::nullopt;
  const std::span<const std::uint8_t> name = field->subspan(kUnicodePathNameOffset);
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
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
    EndAtOtherRecord(header);
    return;
  }
  const std::uint16_t flags = LoadLe16(header, kFlagsOffset);
  const std::uint16_t name_length = LoadLe16(header, kNameLengthOffset);
  const std::uint16_t extra_length = LoadLe16(header, kExtraLengthOffset);
  std::uint32_t crc = LoadLe32(header, kCrcOffset);
  EntrySizes sizes{LoadLe32(header, kCompressedSizeOffset), LoadLe32(header, kUncompressedSizeOffset)};
  const std::uint64_t extra_offset = position + kNameOffset + name_length;
  const std::uint64_t data_start = extra_offset + extra_length;
  std::vector<std::uint8_t> extra(extra_length);
  const std::span<const std::uint8_t> fields(extra.data(), file.ReadAt(extra_offset, extra));
  const bool sizes_in_descriptor = flags & kSizesInDescriptorFlag;
  if (!sizes_in_descriptor && !ReadZip64Sizes(fields, sizes)) {
    EndWalk(EndReason::kDamagedHeader, "size missing from the Zip64 field");
    return;
  }
  std::uint64_t compressed_size = sizes.compressed;
  std::uint64_t uncompressed_size = sizes.uncompressed;
  std::uint64_t next = data_start + compressed_size;

  if (sizes_in_descriptor) {
    const std::optional<DataDescriptor> descriptor = FindDataDescriptor(file, data_start);
    if (!descriptor) {
      EndWalk(EndReason::kDamagedHeader, "data descriptor not found");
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
    std::span<const std::uint8_t> name =
        header.subspan(kNameOffset, std::min<std::size_t>(name_length, header.size() - kNameOffset));
    NameEncoding encoding = NameEncoding::kCp437;
    std::optional<std::string> unicode_path;
    if (flags & kUtf8NamesFlag) {
      encoding = NameEncoding::kUtf8;
    } else if (FindExtraField(fields, kUnicodePathExtraId)) {
      std::vector<std::uint8_t> whole_name(name_length);
      if (file.ReadAllAt(position + kNameOffset, whole_name)) unicode_path = UnicodePath(fields, whole_name);
    }
    if (!unicode_path && encoding == NameEncoding::kCp437 && MadeOnUnix(position, name)) {
      // A name of Unix tools is in the locale's character set, today UTF-8;
      // where it is not valid UTF-8 it is shown as CP437 all the same.
      encoding = NameEncoding::kUtf8;
    }
    FillCurrentEntry(name, static_cast<std::uint32_t>(uncompressed_size), static_cast<std::uint32_t>(compressed_size),
                     CrcText32(crc), encoding);
    // unzip finds such an entry by the header's name; the screen shows the
    // Unicode path.
    if (unicode_path) ShowNameAs(*unicode_path);
  }
  AdvanceTo(next);
}

void ZipArchive::EndAtOtherRecord(std::span<const std::uint8_t> header) {
  if (BytesAre(header, 0, kCentralHeaderSignature)) {
    EndWalk(EndReason::kEndOfArchive, "central directory");
  } else if (BytesAre(header, 0, kEndRecordSignature)) {
    EndWalk(EndReason::kEndOfArchive, "end record");
  } else if (header.size() < kLocalHeaderSignature.size() || BytesAre(header, 0, kLocalHeaderSignature)) {
    EndAtShortRead(header.size(), "local header");
  } else {
    EndWalk(EndReason::kDamagedHeader, "no local header signature");
  }
}

bool ZipArchive::MadeOnUnix(std::uint64_t position, std::span<const std::uint8_t> name) {
  const std::string_view text(reinterpret_cast<const char*>(name.data()), name.size());
  // An ASCII name reads the same either way: the directory is read only
  // for the names it decides.
  if (!HoldsHighBytes(text)) return false;
  if (!hosts_) hosts_ = ReadEntryHosts();
  if (hosts_->empty()) return false;
  const auto found = std::lower_bound(hosts_->begin(), hosts_->end(), std::pair{position, std::uint8_t{0}});
  // An entry the directory does not place (offsets of a zip put together
  // oddly) takes the host of the archive's first entry.
  const std::uint8_t host = found != hosts_->end() && found->first == position ? found->second : hosts_->front().second;
  return host == kUnixHost;
}

std::vector<std::pair<std::uint64_t, std::uint8_t>> ZipArchive::ReadEntryHosts() {
  ArchiveSource& file = source();
  std::vector<std::pair<std::uint64_t, std::uint8_t>> hosts;
  const std::optional<std::uint64_t> size = file.Size();
  if (!size || *size < kEndRecordSize) return hosts;
  const std::size_t tail_length =
      static_cast<std::size_t>(std::min<std::uint64_t>(*size, kEndRecordSize + kLongestComment));
  std::vector<std::uint8_t> tail(tail_length);
  if (!file.ReadAllAt(*size - tail_length, tail)) return hosts;
  std::size_t at = tail_length - kEndRecordSize + 1;
  do {
    --at;
  } while (at > 0 && !BytesAre(tail, at, kEndRecordSignature));
  if (!BytesAre(tail, at, kEndRecordSignature)) return hosts;
  const std::uint64_t end_record = *size - tail_length + at;
  const std::uint32_t directory_size = LoadLe32(tail, at + kEndDirectorySizeOffset);
  const std::uint32_t directory_offset = LoadLe32(tail, at + kEndDirectoryOffsetOffset);
  if (directory_size > end_record) return hosts;
  const std::uint64_t directory_start = end_record - directory_size;
  const std::uint64_t prefix = directory_start >= directory_offset ? directory_start - directory_offset : 0;

  std::vector<std::uint8_t> directory(std::min<std::size_t>(directory_size, kCentralDirectoryReadLimit));
  const std::span<const std::uint8_t> records(directory.data(), file.ReadAt(directory_start, directory));
  for (std::size_t record = 0;
       record + kCentralHeaderSize <= records.size() && BytesAre(records, record, kCentralHeaderSignature);) {
    hosts.emplace_back(prefix + LoadLe32(records, record + kCentralLocalOffsetOffset),
                       LoadByte(records, record + kCentralHostOffset));
    record += kCentralHeaderSize + LoadLe16(records, record + kCentralNameLengthOffset) +
              LoadLe16(records, record + kCentralExtraLengthOffset) +
              LoadLe16(records, record + kCentralCommentLengthOffset);
  }
  std::sort(hosts.begin(), hosts.end());
  return hosts;
}

bool ZipArchive::Detect(std::span<const std::uint8_t> buffer, std::size_t /*bytes_read*/) {
  Reinitialise();
  hosts_.reset();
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
