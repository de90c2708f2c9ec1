// The readable source of the stored picture, turned into the picture layout
// at build time.
//
// The source is UTF-8 text. A line "@panel NAME" starts a panel of 80 columns
// by 25 rows; the 25 lines after it are the panel's rows, and the panels are
// put side by side in the order they come. Every line outside a panel's rows
// is a comment. In a row, "|00" to "|15" set the foreground colour, "|16" to
// "|31" the background colour 0 to 15 (colours 8 to 15 set the attribute's
// bit 7, which blinks in text mode) and "||" stands for "|"; every other
// character must be one of code page 437. A panel starts in colour 07h, and a
// colour stays in force from row to row. A row shorter than 80 columns is
// filled with spaces in the colour in force at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wideview {

inline constexpr std::uint16_t kPanelColumns = 80;

// The picture in the stored layout (`PictureWidth`, then the cells), or
// nothing with "line N: reason" in `error`.
std::optional<std::vector<std::uint8_t>> CompilePictureSource(std::string_view source, std::string& error);

}  // namespace wideview
