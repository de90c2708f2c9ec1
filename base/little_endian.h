// Little-endian fields at named offsets of byte records and headers.
//
// The file base, the tag list, the session record and every archive format
// the readers walk store their numbers little-endian whatever the host, and
// their strings as a length byte followed by a fixed number of character
// bytes. These helpers read and write such fields at an offset of a span of
// bytes, and they are bounds-checked: a field that does not lie wholly
// inside the bytes reads as 0 (a byte pattern as absent, a string as
// empty) and is never written, so neither a short buffer nor a damaged
// offset can make an access run past the end. The fixed records pin their
// layouts at compile time, so for them the checks never fire; the archive
// readers rely on them for headers cut short. A string's length byte that
// claims more characters than its field holds is clamped to the field.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvane {

// Whether `width` bytes at offset lie wholly inside bytes (an offset past
// the end, or so large that offset + width overflows, does not).
constexpr bool FieldFits(std::size_t size, std::size_t offset, std::size_t width) {
  return offset <= size && size - offset >= width;
}

inline std::uint8_t LoadByte(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return offset < bytes.size() ? bytes[offset] : 0;
}

inline std::uint16_t LoadLe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (!FieldFits(bytes.size(), offset, 2)) return 0;
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t LoadLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (!FieldFits(bytes.size(), offset, 4)) return 0;
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::int32_t LoadLeSigned32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::int32_t>(LoadLe32(bytes, offset));
}

inline std::uint64_t LoadLe64(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (!FieldFits(bytes.size(), offset, 8)) return 0;
  return static_cast<std::uint64_t>(LoadLe32(bytes, offset)) |
         (static_cast<std::uint64_t>(LoadLe32(bytes, offset + 4)) << 32);
}

// Whether the text `pattern` stands in the bytes at offset.
inline bool BytesAre(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view pattern) {
  if (!FieldFits(bytes.size(), offset, pattern.size())) return false;
  return std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    [](char p, std::uint8_t b) { return static_cast<std::uint8_t>(p) == b; });
}

inline void StoreLe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t value) {
  if (!FieldFits(bytes.size(), offset, 2)) return;
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void StoreLe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t value) {
  if (!FieldFits(bytes.size(), offset, 4)) return;
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// The length byte of the string field at `offset` holding at most
// `capacity` characters, clamped to the capacity; 0 for a field that does
// not lie wholly inside the bytes.
inline std::size_t PascalLength(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t capacity) {
  if (capacity == SIZE_MAX || !FieldFits(bytes.size(), offset, capacity + 1)) return 0;
  return std::min<std::size_t>(bytes[offset], capacity);
}

// The characters of the string field at `offset` (the offset of its length
// byte) holding at most `capacity` characters.
inline std::string_view PascalView(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t capacity) {
  const std::size_t length = PascalLength(bytes, offset, capacity);
  if (length == 0) return {};
  return {reinterpret_cast<const char*>(bytes.data() + offset + 1), length};
}

inline std::string LoadPascalString(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t capacity) {
  return std::string(PascalView(bytes, offset, capacity));
}

// Stores s, cut to the capacity; the bytes behind the new text keep what
// they held.
inline void StorePascalString(std::span<std::uint8_t> bytes, std::size_t offset, std::size_t capacity,
                              std::string_view s) {
  if (capacity == SIZE_MAX || !FieldFits(bytes.size(), offset, capacity + 1)) return;
  const std::size_t length = std::min(s.size(), capacity);
  bytes[offset] = static_cast<std::uint8_t>(length);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(s.data()), length,
              bytes.begin() + static_cast<std::ptrdiff_t>(offset) + 1);
}

}  // namespace kelvane
