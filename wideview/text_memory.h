// The colour text screen's memory window at segment B800h, and the character
// generator memory the display reads glyph rows from.
//
// Text memory holds cells of two bytes, a character and its attribute. The
// display addresses it in character positions: position n is bytes 2n and
// 2n + 1, and positions past the 16K cells of the window wrap to its start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wideview {

inline constexpr std::size_t kTextMemoryBytes = 0x8000;
inline constexpr std::size_t kTextMemoryCells = kTextMemoryBytes / 2;

using TextMemory = std::array<std::uint8_t, kTextMemoryBytes>;

// The byte offset of character position `address` in text memory.
constexpr std::size_t CellOffset(std::uint16_t address) {
  return (address % kTextMemoryCells) * 2;
}

// Glyph rows as the character generator holds them: 32 rows of 8 dots per
// character, the leftmost dot in bit 7; fonts of 16 rows use the first 16.
inline constexpr std::size_t kGlyphRowsStored = 32;
using Glyph = std::array<std::uint8_t, kGlyphRowsStored>;
using GlyphTable = std::array<Glyph, 256>;

}  // namespace wideview
