/*
 * Builds archive bytes in memory as strings, with the checksums they need. The RAR functions each
 * lay out the fields of one block and pass them to RarBlock, which adds the block head and its
 * CRC; a caller joins the marker, the archive header and further blocks into an archive. Nothing
 * is compressed, so packed and unpacked sizes are equal. RenameArjEntry instead walks the headers
 * of a finished archive and patches them in place.
 */
#include "door/archive/testing/handmade_archives.h"

#include <array>

#include "door/archive/testing/byte_writer.h"

namespace kelvane::archive_testing {
namespace {

constexpr std::uint8_t kArchiveHeaderType = 0x73;
constexpr std::uint8_t kFileHeaderType = 0x74;
constexpr std::uint8_t kCommentType = 0x75;
constexpr std::uint8_t kSubBlockType = 0x7A;
constexpr std::uint8_t kEndType = 0x7B;
// Marks a block with data behind its head. The data's size is then the first field after the block
// head, where FileHead puts packed_size.
constexpr std::uint16_t kLongBlock = 0x8000;
constexpr std::uint16_t kUnicodeNameFlag = 0x0200;
constexpr std::uint16_t kEndFlags = 0x4000;
constexpr std::uint8_t kHostMsDos = 0;
constexpr std::uint8_t kUnpackVersion = 20;
constexpr std::uint8_t kStoreMethod = 0x30;
constexpr std::uint32_t kArchiveAttribute = 0x20;
constexpr std::uint32_t kDosTime = 0x5A8C6000;  // 2025-04-12 12:00

// The head fields of a file header or sub-block behind the block head.
std::string FileHead(std::string_view name, std::uint32_t packed_size, std::uint32_t unpacked_size, std::uint32_t crc) {
  // The fixed fields take 25 bytes, so "A.TXT" gives 30 bytes here and a head size of 37 once
  // RarBlock has counted its own 7.
  std::string head;
  PutLe32(head, packed_size);
  PutLe32(head, unpacked_size);
  head += static_cast<char>(kHostMsDos);
  PutLe32(head, crc);
  PutLe32(head, kDosTime);
  head += static_cast<char>(kUnpackVersion);
  head += static_cast<char>(kStoreMethod);
  PutLe16(head, static_cast<std::uint16_t>(name.size()));
  PutLe32(head, kArchiveAttribute);
  head += name;
  return head;
}

}  // namespace

// archive_offset must be at least 2 and leave room for the tail behind "MZ", because the tail is
// written last and would overwrite it. With offset 8404 and a 4-byte tail, the tail fills 8400 to
// 8403.
std::string MakeSfx(std::string_view archive, std::size_t archive_offset, std::string_view tail) {
  std::string program(archive_offset, '\0');
  program[0] = 'M';
  program[1] = 'Z';
  program.replace(archive_offset - tail.size(), tail.size(), tail);
  program += archive;
  return program;
}

std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) crc = table[(crc ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint16_t Crc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (const char byte : bytes) {
    crc ^= static_cast<std::uint8_t>(byte);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<std::uint16_t>(0xA001 ^ (crc >> 1)) : crc >> 1;
  }
  return crc;
}

std::string NoiseBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  // The 1 added keeps seed 0 from starting at state 0, which the shifts and XORs below would never
  // leave.
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

std::string RarBlock(std::uint8_t type, std::uint16_t flags, std::string_view head_rest, std::string_view data) {
  std::string head;
  head += static_cast<char>(type);
  PutLe16(head, flags);
  // The 7 counts the CRC (2), type (1), flags (2) and this size (2); the data is not included. The
  // field has 16 bits, so head_rest may hold at most 65528 bytes.
  PutLe16(head, static_cast<std::uint16_t>(7 + head_rest.size()));
  head += head_rest;
  std::string block;
  PutLe16(block, static_cast<std::uint16_t>(Crc32(head) & 0xFFFF));
  block += head;
  block += data;
  return block;
}

std::string RarArchiveHeader(std::uint16_t flags) {
  return RarBlock(kArchiveHeaderType, flags, std::string(6, '\0'));
}

std::string RarStoredFile(std::string_view name, std::string_view content) {
  const auto size = static_cast<std::uint32_t>(content.size());
  return RarBlock(kFileHeaderType, kLongBlock, FileHead(name, size, size, Crc32(content)), content);
}

std::string RarStoredFileWithUnicodeName(std::string_view name, std::string_view unicode_name,
                                         std::string_view content) {
  // Behind the name's NUL the encoded form: the high byte the characters
  // may share (0 here), then before each four characters a byte of four
  // 2-bit codes; code 0 is a character of one byte, its high byte 0.
  std::string field(name);
  field += '\0';
  field += '\0';
  // "ABCDE" becomes a zero code byte, "ABCD", another zero code byte and "E"; the last group may
  // be shorter than four.
  for (std::size_t i = 0; i < unicode_name.size(); i += 4) {
    field += '\0';
    field += unicode_name.substr(i, 4);
  }
  const auto size = static_cast<std::uint32_t>(content.size());
  return RarBlock(kFileHeaderType, kLongBlock | kUnicodeNameFlag, FileHead(field, size, size, Crc32(content)), content);
}

std::string RarSubBlock(std::string_view name, std::string_view data) {
  const auto size = static_cast<std::uint32_t>(data.size());
  return RarBlock(kSubBlockType, kLongBlock, FileHead(name, size, size, Crc32(data)), data);
}

// The comment is part of the head, so the block has no kLongBlock flag, and both the head size and
// head CRC cover it: "comment" gives 7 + 6 + 7 = 20 bytes.
std::string RarCommentBlock(std::string_view comment) {
  std::string head;
  PutLe16(head, static_cast<std::uint16_t>(comment.size()));
  head += static_cast<char>(kUnpackVersion);
  head += static_cast<char>(kStoreMethod);
  PutLe16(head, static_cast<std::uint16_t>(Crc32(comment) & 0xFFFF));
  head += comment;
  return RarBlock(kCommentType, 0, head);
}

std::string RarEndBlock() {
  return RarBlock(kEndType, kEndFlags, {});
}

std::string RenameArjEntry(std::string archive, std::string_view from, std::string_view to) {
  // Equal lengths keep the header's size field and every later offset valid.
  if (from.size() != to.size()) return archive;
  // Reads past the end give 0, which also ends the loops below on a cut-off archive.
  const auto le16 = [&archive](std::size_t at) -> std::size_t {
    if (at + 2 > archive.size()) return 0;
    return static_cast<std::uint8_t>(archive[at]) | (static_cast<std::uint8_t>(archive[at + 1]) << 8);
  };
  // Each header: 60h EAh, the basic header's size, the basic header (its
  // first size byte, the fixed fields, the name and comment ended by NULs),
  // its CRC-32, extended headers each with a size and a CRC, a zero size;
  // behind a file header its compressed data.
  std::size_t at = 0;
  bool main_header = true;
  while (at + 4 <= archive.size() && le16(at + 2) != 0) {
    const std::size_t basic = at + 4;
    const std::size_t basic_size = le16(at + 2);
    if (basic + basic_size + 4 > archive.size()) break;
    // The first byte counts the fixed fields including itself, so a value of 30 puts the name at
    // basic + 30.
    const std::size_t name = basic + static_cast<std::uint8_t>(archive[basic]);
    const std::size_t name_end = archive.find('\0', name);
    if (!main_header && name_end != std::string::npos &&
        std::string_view(archive).substr(name, name_end - name) == from) {
      archive.replace(name, to.size(), to);
      std::string crc;
      // Computed after the name is replaced, over the basic header alone, without the marker and
      // size before it.
      PutLe32(crc, Crc32(std::string_view(archive).substr(basic, basic_size)));
      archive.replace(basic + basic_size, 4, crc);
    }
    // Low word first: words 5 and 1 make 65541. The main header has no data behind it.
    const std::size_t compressed = main_header ? 0 : le16(basic + 12) | (le16(basic + 14) << 16);
    at = basic + basic_size + 4;
    while (le16(at) != 0) at += 2 + le16(at) + 4;
    // Steps over the zero size that ended the extended headers, then the file's data, to the next
    // header.
    at += 2 + compressed;
    main_header = false;
  }
  return archive;
}

}  // namespace kelvane::archive_testing
