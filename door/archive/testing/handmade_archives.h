// Archive bytes made by hand where no Debian archiver makes them:
// self-extracting DOS programs (a small "MZ" stub with a real archive
// behind it), RAR archives of stored files, block by block, and ARJ
// archives of real arj with a stored name changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane::archive_testing {

// A DOS program stub of archive_offset bytes, "MZ" and zeros, whose last
// bytes are `tail`, followed by the archive.
std::string MakeSfx(std::string_view archive, std::size_t archive_offset, std::string_view tail = {});

// The CRC-32 of ZIP, ARJ and RAR, and the CRC-16 of LHA and ARC.
std::uint32_t Crc32(std::string_view bytes);
std::uint16_t Crc16(std::string_view bytes);

// Bytes that no compressor shrinks, the same for the same seed.
std::string NoiseBytes(std::size_t size, std::uint32_t seed);

// RAR 1.5-4.x blocks. Each gets its head CRC (the low word of the CRC-32
// of the head from its type byte on), so real listers accept them.
inline constexpr std::string_view kRarMarker{"Rar!\x1A\x07\x00", 7};
// A block with the given head fields behind the 7-byte block head and data
// behind the head.
std::string RarBlock(std::uint8_t type, std::uint16_t flags, std::string_view head_rest, std::string_view data = {});
std::string RarArchiveHeader(std::uint16_t flags = 0);
// A file stored without compression, made on MS-DOS.
std::string RarStoredFile(std::string_view name, std::string_view content);
// The same with a Unicode form of the name in its head (flag 200h): the
// name field holds `name`, a NUL and `unicode_name` (ISO 8859-1, each byte
// one character) in RAR's encoding, so that readers of the Unicode form
// see `unicode_name` and the others `name`.
std::string RarStoredFileWithUnicodeName(std::string_view name, std::string_view unicode_name,
                                         std::string_view content);
// A sub-block of RAR 3 (type 7Ah) such as the archive comment "CMT",
// carrying its data behind the head.
std::string RarSubBlock(std::string_view name, std::string_view data);
// An archive comment block of RAR 1.5/2.x (type 75h), the comment inside
// its head.
std::string RarCommentBlock(std::string_view comment);
std::string RarEndBlock();

// A real ARJ archive with the stored name `from` of its file headers
// replaced by `to` of the same length (names arj would not store, such as
// "*"), each changed header's CRC made right again. Unchanged when no
// header holds that name.
std::string RenameArjEntry(std::string archive, std::string_view from, std::string_view to);

}  // namespace kelvane::archive_testing
