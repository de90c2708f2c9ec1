// RAR 5 archives built block by block, where no Debian program makes them:
// stored files, directories, comments and other service headers, volumes,
// solid archives and encrypted headers. Every block gets its header CRC,
// so real listers accept the archives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane::archive_testing {

inline constexpr std::string_view kRar5Marker{"Rar!\x1A\x07\x01\x00", 8};

// A variable-length integer: 7 bits a byte, lowest first.
std::string Rar5Vint(std::uint64_t value);

// A block of a type with its flags (the extra-area and data-area flags are
// added when those are not empty), the type's fields, an extra area and
// data behind the header.
std::string Rar5Block(std::uint64_t type, std::uint64_t flags, std::string_view fields, std::string_view extra = {},
                      std::string_view data = {});

// Archive flags of the main header.
inline constexpr std::uint64_t kRar5Volume = 0x0001;
inline constexpr std::uint64_t kRar5Solid = 0x0004;
std::string Rar5MainHeader(std::uint64_t archive_flags = 0);

struct Rar5FileSpec {
  std::string name;  // UTF-8, "/" between directories
  std::string content;
  bool directory = false;
  bool with_crc = true;
  // The block's flags beyond the areas' (0x0008 continued from the last
  // volume, 0x0010 continued in the next).
  std::uint64_t block_flags = 0;
};
// A file stored without compression, made on Windows.
std::string Rar5File(const Rar5FileSpec& file);
// A service header (type 3) such as the archive comment "CMT".
std::string Rar5ServiceHeader(std::string_view name, std::string_view data);
// The header that encrypts every header behind it.
std::string Rar5EncryptionHeader();
std::string Rar5EndBlock();

// The marker, a main header, the files, the end.
std::string Rar5StoredArchive(std::initializer_list<Rar5FileSpec> files);

}  // namespace kelvane::archive_testing
