// The progress bar a search draws on the area status bar while it scans.
//
// The bar is a run of character 176 (light shade) `width` cells long, cut
// or padded with blanks to the 25 cells of the area name, drawn over the
// name at column 4 of row AreaStatusY in StatusHighColor on
// StatusBackColor. After each drawing the width moves by the step; once it
// has passed 25 or dropped below 1 the step turns round (the width itself is
// left where it went), so the bar grows from 1 to 25 cells, shows 25 twice,
// shrinks to an empty bar and grows again. One bar lives
// through all passes of a search: AGAIN goes on where it stood.
#pragma once

#include <cstdint>
#include <string>

namespace kelvane {

struct DoorSession;

inline constexpr std::uint8_t kProgressBarCells = 25;
inline constexpr std::uint8_t kProgressBarColumn = 4;
inline constexpr char kProgressBarChar = static_cast<char>(176);

struct ProgressBar {
  std::int32_t width = 1;
  std::int32_t step = 1;

  // The 25 cells the bar shows now.
  std::string Cells() const;
  // Moves the width on by the step, turning the step round past the ends.
  void Advance();
};

// Draws the bar once and advances it.
void ProgressTick(DoorSession& door, ProgressBar& bar);

}  // namespace kelvane
