// The stored wide picture: its layout in the program and the checks that make
// it safe to show.
//
// Layout: `PictureWidth`, a 16-bit little-endian count of columns, then 25
// rows, top row first, of `PictureWidth` cells from left to right, each cell
// a character byte and an attribute byte as in colour text memory.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace wideview {

inline constexpr std::uint16_t kPictureRows = 25;
inline constexpr std::size_t kPictureWidthBytes = 2;

struct Picture {
  std::uint16_t PictureWidth = 0;
  std::span<const std::uint8_t> cells;  // PictureWidth × 25 × 2 bytes
};

// The picture held in `image`, or nothing with the reason in `error`. The
// width must be even (the display counts row lengths in pairs of cells), more
// than the 80 columns of the screen, and small enough that all cells fit the
// 32 KB of text memory; the image must end with the last cell.
std::optional<Picture> ReadPicture(std::span<const std::uint8_t> image, std::string& error);

}  // namespace wideview
