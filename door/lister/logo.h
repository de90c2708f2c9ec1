// The logo panel: the door's emblem in the listing window, with the product
// line and a text beside it, shown before a long operation (the chat and
// viewer programs) and at the end of the run.
//
// LogoPicture is a stored text-mode picture: three 16-bit little-endian
// words (width 80, height 11, length 1760), then 11 rows of 80 cells, each a
// character byte and an attribute byte (low four bits foreground, high four
// background). Only its first 25 columns are ever shown.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

inline constexpr std::size_t kLogoWidth = 80;
inline constexpr std::size_t kLogoHeight = 11;
inline constexpr std::size_t kLogoShownColumns = 25;
inline constexpr std::size_t kLogoHeaderSize = 6;
inline constexpr std::size_t kLogoCellBytes = kLogoWidth * kLogoHeight * 2;  // 1760
inline constexpr std::size_t kLogoPictureSize = kLogoHeaderSize + kLogoCellBytes;

// The header and the cells.
std::span<const std::uint8_t, kLogoPictureSize> LogoPicture();

// The character and attribute of cell (column, row), both from 0.
struct LogoCell {
  std::uint8_t ch = ' ';
  std::uint8_t attribute = 0x07;
};
LogoCell LogoCellAt(std::size_t column, std::size_t row);

// The picture centred on the listing window from column 3, "Kelvane v0.02"
// beside it in dark grey and `text` below that in white; then half a second
// for the sysop and the caller to see it. The window is not cleared first.
void ShowLogo(DoorSession& door, std::string_view text);

}  // namespace kelvane
