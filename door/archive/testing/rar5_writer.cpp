/*
 * Builds RAR 5 archives in memory as byte strings. Every header passes through Rar5Block, which
 * adds the area flags, the sizes and the CRC, so the functions for single headers supply just a
 * type and its fields. File and service headers share one field layout, and Rar5StoredArchive
 * joins the pieces in the order a reader walks them.
 */
#include "door/archive/testing/rar5_writer.h"

#include "door/archive/testing/byte_writer.h"
#include "door/archive/testing/handmade_archives.h"

namespace kelvane::archive_testing {
namespace {

constexpr std::uint64_t kMainType = 1;
constexpr std::uint64_t kFileType = 2;
constexpr std::uint64_t kServiceType = 3;
constexpr std::uint64_t kEncryptionType = 4;
constexpr std::uint64_t kEndType = 5;
constexpr std::uint64_t kExtraAreaFlag = 0x0001;
constexpr std::uint64_t kDataAreaFlag = 0x0002;
// These three belong to the flags field inside a file or service header, not to the block's flags
// above, so the equal values 1 and 2 do not clash.
constexpr std::uint64_t kDirectoryFlag = 0x0001;
constexpr std::uint64_t kTimeFlag = 0x0002;
constexpr std::uint64_t kCrcFlag = 0x0004;
constexpr std::uint32_t kModified = 1744459200;  // 2025-04-12 12:00 UTC
constexpr std::uint64_t kWindowsFile = 0x20;
constexpr std::uint64_t kWindowsDirectory = 0x10;
constexpr std::uint64_t kStored = 0;
constexpr std::uint64_t kWindowsHost = 0;

// The fields of a file or service header.
std::string FileFields(std::string_view name, std::string_view content, bool directory, bool with_crc) {
  std::string fields;
  fields += Rar5Vint((directory ? kDirectoryFlag : 0) | kTimeFlag | (with_crc ? kCrcFlag : 0));
  // The unpacked size. The content is stored as it is, so Rar5Block writes the same number again
  // as the size of the data area.
  fields += Rar5Vint(content.size());
  fields += Rar5Vint(directory ? kWindowsDirectory : kWindowsFile);
  PutLe32(fields, kModified);
  if (with_crc) PutLe32(fields, Crc32(content));
  fields += Rar5Vint(kStored);
  fields += Rar5Vint(kWindowsHost);
  fields += Rar5Vint(name.size());
  fields += name;
  return fields;
}

}  // namespace

std::string Rar5Vint(std::uint64_t value) {
  std::string bytes;
  do {
    // 300 is 0x12C: its low 7 bits, 0x2C, get the continuation bit and become AC, and the
    // remaining 2 makes the bytes AC 02. Zero still gives one byte, as the loop tests after its
    // first pass.
    std::uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    bytes += static_cast<char>(byte);
  } while (value != 0);
  return bytes;
}

std::string Rar5Block(std::uint64_t type, std::uint64_t flags, std::string_view fields, std::string_view extra,
                      std::string_view data) {
  if (!extra.empty()) flags |= kExtraAreaFlag;
  if (!data.empty()) flags |= kDataAreaFlag;
  std::string header = Rar5Vint(type) + Rar5Vint(flags);
  if (!extra.empty()) header += Rar5Vint(extra.size());
  if (!data.empty()) header += Rar5Vint(data.size());
  header += fields;
  header += extra;
  // The size counts from the type to the end of the extra area, without itself or the data. The
  // CRC below covers this size field too, so both must be complete before it is computed.
  const std::string sized = Rar5Vint(header.size()) + header;
  std::string block;
  PutLe32(block, Crc32(sized));
  block += sized;
  block += data;
  return block;
}

std::string Rar5MainHeader(std::uint64_t archive_flags) {
  return Rar5Block(kMainType, 0, Rar5Vint(archive_flags));
}

std::string Rar5File(const Rar5FileSpec& file) {
  return Rar5Block(kFileType, file.block_flags, FileFields(file.name, file.content, file.directory, file.with_crc), {},
                   file.content);
}

std::string Rar5ServiceHeader(std::string_view name, std::string_view data) {
  return Rar5Block(kServiceType, 0, FileFields(name, data, false, true), {}, data);
}

std::string Rar5EncryptionHeader() {
  std::string fields = Rar5Vint(0) + Rar5Vint(0);  // AES-256, no password check value
  fields += static_cast<char>(15);                 // the key derivation's rounds, as a power of 2
  fields += std::string(16, '\x5A');               // salt
  return Rar5Block(kEncryptionType, 0, fields);
}

std::string Rar5EndBlock() {
  return Rar5Block(kEndType, 0, Rar5Vint(0));
}

std::string Rar5StoredArchive(std::initializer_list<Rar5FileSpec> files) {
  // The marker ends in a zero byte; copying it from the string_view keeps all 8 bytes, where a C
  // string would lose the last.
  std::string archive(kRar5Marker);
  archive += Rar5MainHeader();
  for (const Rar5FileSpec& file : files) archive += Rar5File(file);
  archive += Rar5EndBlock();
  return archive;
}

}  // namespace kelvane::archive_testing
