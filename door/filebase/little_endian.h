// Little-endian numbers and length-prefixed strings inside byte records.
//
// The file base, the tag list and the session record are records of bytes
// in the layout of a 16-bit DOS program: numbers little-endian whatever the
// host, strings a length byte followed by a fixed number of character bytes.
// These helpers read and write such fields at a named offset of a record.
// The offsets are the fixed constants of each record's layout, pinned inside
// the record at compile time by its owner; the string helpers clamp a length
// byte that claims more characters than its field holds, so a damaged record
// can never make a read run past its field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvane {

inline std::uint16_t LoadLe16(std::span<const std::uint8_t> record, std::size_t offset) {
  return static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
}

inline std::uint32_t LoadLe32(std::span<const std::uint8_t> record, std::size_t offset) {
  return static_cast<std::uint32_t>(record[offset]) | (static_cast<std::uint32_t>(record[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(record[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(record[offset + 3]) << 24);
}

inline std::int32_t LoadLeSigned32(std::span<const std::uint8_t> record, std::size_t offset) {
  return static_cast<std::int32_t>(LoadLe32(record, offset));
}

inline void StoreLe16(std::span<std::uint8_t> record, std::size_t offset, std::uint16_t value) {
  record[offset] = static_cast<std::uint8_t>(value & 0xFF);
  record[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLe32(std::span<std::uint8_t> record, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// The length byte of a string field, clamped to the field's capacity.
inline std::size_t PascalLength(std::span<const std::uint8_t> record, std::size_t offset, std::size_t capacity) {
  return std::min<std::size_t>(record[offset], capacity);
}

// The characters of the string field at `offset` (the offset of its length
// byte) holding at most `capacity` characters.
inline std::string_view PascalView(std::span<const std::uint8_t> record, std::size_t offset, std::size_t capacity) {
  return {reinterpret_cast<const char*>(record.data() + offset + 1), PascalLength(record, offset, capacity)};
}

inline std::string LoadPascalString(std::span<const std::uint8_t> record, std::size_t offset, std::size_t capacity) {
  return std::string(PascalView(record, offset, capacity));
}

// Stores s, cut to the capacity; the bytes behind the new text keep what
// they held.
inline void StorePascalString(std::span<std::uint8_t> record, std::size_t offset, std::size_t capacity,
                              std::string_view s) {
  const std::size_t length = std::min(s.size(), capacity);
  record[offset] = static_cast<std::uint8_t>(length);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(s.data()), length, record.begin() + offset + 1);
}

}  // namespace kelvane
