/*
 * Writes ZIP archives into a string. The two public functions turn their input into PackedEntry
 * records, with data, CRC and sizes already settled, and Assemble lays these out as local headers
 * with data, then the central directory, then the end record. Stored entries keep their content as
 * it is; the zero bomb compresses one chunk with zlib and repeats it, so its full content is never
 * held in memory.
 */
#include "door/archive/testing/zip_writer.h"

#include <zlib.h>

#include <string_view>

#include "door/archive/testing/byte_writer.h"
#include "door/archive/testing/handmade_archives.h"

namespace kelvane::archive_testing {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::uint16_t kVersionNeeded = 20;
// The high byte is the host, 3 for Unix, and the low byte the version times ten: 0x031E.
constexpr std::uint16_t kMadeOnUnix = (3 << 8) | 30;
constexpr std::uint16_t kMadeOnDos = 20;  // host 0, FAT
constexpr std::uint32_t kDosArchiveAttribute = 0x20;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// The hour starts at bit 11: 12 << 11 is 0x6000.
constexpr std::uint16_t kDosTime = 0x6000;  // 12:00
// The year since 1980 starts at bit 9, the month at bit 5 and the day at bit 0: 45 << 9 | 4 << 5 |
// 12.
constexpr std::uint16_t kDosDate = 0x5A8C;  // 2025-04-12
constexpr std::uint32_t kFileMode = 0100644;
constexpr std::uint32_t kLinkMode = 0120777;
constexpr std::uint32_t kMiB = 1u << 20;
constexpr std::uint16_t kUtf8NamesFlag = 0x0800;
constexpr std::uint16_t kUnicodePathExtraId = 0x7075;

struct PackedEntry {
  std::string name;
  std::string central_name;  // the name in the central directory
  std::string data;          // as stored in the archive
  std::uint16_t method = kStored;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
  std::uint32_t mode = kFileMode;
  bool made_on_dos = false;
  std::uint16_t flags = 0;
  std::string extra;
};

// The fields the local header and the central directory record share,
// from "version needed" to the length of the extra field; `name` is the
// one this part holds.
void PutEntryFields(std::string& out, const PackedEntry& entry, const std::string& name) {
  PutLe16(out, kVersionNeeded);
  PutLe16(out, entry.flags);
  PutLe16(out, entry.method);
  PutLe16(out, kDosTime);
  PutLe16(out, kDosDate);
  PutLe32(out, entry.crc);
  // Sizes and offsets are plain 32-bit fields with no ZIP64 record, so an archive has to stay
  // below 4 GiB.
  PutLe32(out, static_cast<std::uint32_t>(entry.data.size()));
  PutLe32(out, entry.size);
  PutLe16(out, static_cast<std::uint16_t>(name.size()));
  PutLe16(out, static_cast<std::uint16_t>(entry.extra.size()));
}

std::string Assemble(const std::vector<PackedEntry>& entries) {
  std::string archive;
  std::string directory;
  for (const PackedEntry& entry : entries) {
    // Taken before the local header is appended, because the directory record must point at that
    // header's signature and not at the data.
    const auto offset = static_cast<std::uint32_t>(archive.size());
    PutLe32(archive, kLocalHeaderSignature);
    PutEntryFields(archive, entry, entry.name);
    archive += entry.name;
    archive += entry.extra;
    archive += entry.data;

    PutLe32(directory, kCentralHeaderSignature);
    PutLe16(directory, entry.made_on_dos ? kMadeOnDos : kMadeOnUnix);
    PutEntryFields(directory, entry, entry.central_name);
    PutLe16(directory, 0);  // comment
    PutLe16(directory, 0);  // disk
    PutLe16(directory, 0);  // internal attributes
    // Unix keeps the file mode in the upper 16 bits: a symlink's 0120777 is 0xA1FF and becomes
    // 0xA1FF0000.
    PutLe32(directory, entry.made_on_dos ? kDosArchiveAttribute : entry.mode << 16);
    PutLe32(directory, offset);
    directory += entry.central_name;
    directory += entry.extra;
  }
  const auto directory_offset = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  PutLe32(archive, kEndSignature);
  PutLe16(archive, 0);
  PutLe16(archive, 0);
  // The count is written twice, for this disk and for the whole archive, which are the same in an
  // archive of one part.
  PutLe16(archive, static_cast<std::uint16_t>(entries.size()));
  PutLe16(archive, static_cast<std::uint16_t>(entries.size()));
  PutLe32(archive, static_cast<std::uint32_t>(directory.size()));
  PutLe32(archive, directory_offset);
  PutLe16(archive, 0);
  return archive;
}

// Raw deflate of `input` with the given flush, the stream left open.
std::string Deflate(z_stream& stream, std::string_view input, int flush) {
  std::string out;
  char buffer[1 << 16];
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  // A full output buffer may mean that zlib still holds bytes back, so the loop goes on until a
  // call leaves room in it and the input is used up.
  do {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    deflate(&stream, flush);
    out.append(buffer, sizeof buffer - stream.avail_out);
  } while (stream.avail_out == 0 || stream.avail_in > 0);
  return out;
}

}  // namespace

std::string MakeStoredZip(const std::vector<ZipEntrySpec>& entries) {
  std::vector<PackedEntry> packed;
  for (const ZipEntrySpec& wanted : entries) {
    PackedEntry entry;
    entry.name = wanted.name;
    entry.central_name = wanted.central_name.empty() ? wanted.name : wanted.central_name;
    entry.data = wanted.content;
    entry.crc = Crc32(wanted.content);
    entry.size = static_cast<std::uint32_t>(wanted.content.size());
    entry.mode = wanted.symlink ? kLinkMode : kFileMode;
    entry.made_on_dos = wanted.made_on_dos;
    if (wanted.utf8_flag) entry.flags |= kUtf8NamesFlag;
    if (!wanted.unicode_path.empty()) {
      std::string field;
      field += '\x01';
      // The field is a version byte, the CRC of the plain name and the UTF-8 name. Flipping one
      // bit of the CRC makes it certain to differ, as it would if the entry had been renamed by a
      // program that ignores this field.
      PutLe32(field, Crc32(wanted.name) ^ (wanted.stale_unicode_path ? 1u : 0u));
      field += wanted.unicode_path;
      PutLe16(entry.extra, kUnicodePathExtraId);
      PutLe16(entry.extra, static_cast<std::uint16_t>(field.size()));
      entry.extra += field;
    }
    packed.push_back(std::move(entry));
  }
  return Assemble(packed);
}

std::string MakeZeroBombZip(const std::string& name, std::uint32_t size) {
  const std::string zeros(kMiB, '\0');
  z_stream stream{};
  // Negative window bits ask for raw deflate without zlib's header and checksum, the form a ZIP
  // entry holds.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
  // A full flush ends the chunk on a byte boundary with nothing to refer
  // back to, so the chunk decodes the same wherever it stands.
  const std::string chunk = Deflate(stream, zeros, Z_FULL_FLUSH);
  // Taken from the same stream after the flush, with no input left, so it holds just the end of
  // the deflate stream and fits behind any number of chunks.
  const std::string tail = Deflate(stream, {}, Z_FINISH);
  deflateEnd(&stream);

  PackedEntry entry;
  entry.name = name;
  entry.central_name = name;
  entry.method = kDeflated;
  entry.size = size;
  const uLong chunk_crc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kMiB);
  uLong crc = crc32(0, nullptr, 0);
  // A size of 3 MiB appends the chunk three times. A remainder would be dropped here while
  // entry.size still counted it, hence the need for whole MiB.
  for (std::uint32_t i = 0; i < size / kMiB; ++i) {
    entry.data += chunk;
    // Joins the CRC so far with that of the next MiB by arithmetic, without reading the zeros
    // again.
    crc = crc32_combine(crc, chunk_crc, kMiB);
  }
  entry.data += tail;
  entry.crc = static_cast<std::uint32_t>(crc);
  return Assemble({entry});
}

}  // namespace kelvane::archive_testing
