// Little-endian field access for the archive readers.
//
// Every format the readers walk stores its numbers little-endian. Header
// bytes are read into fixed arrays and decoded field by field through these
// helpers at named offsets; a field that does not lie wholly inside the
// bytes reads as 0, so a short buffer can never be read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvane::archive_bytes {

inline std::uint8_t Byte(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

inline std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 2) return 0;
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 4) return 0;
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::uint64_t Le64(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < 8) return 0;
  return static_cast<std::uint64_t>(Le32(bytes, offset)) | (static_cast<std::uint64_t>(Le32(bytes, offset + 4)) << 32);
}

// Whether the text `pattern` stands in the bytes at offset.
inline bool BytesAre(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view pattern) {
  if (offset > bytes.size() || bytes.size() - offset < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (bytes[offset + i] != static_cast<std::uint8_t>(pattern[i])) return false;
  }
  return true;
}

}  // namespace kelvane::archive_bytes
