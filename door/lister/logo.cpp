#include "door/lister/logo.h"

#include <string>

#include "base/little_endian.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"

namespace kelvane {
namespace {

// The emblem, drawn in two layers of 25 columns by 11 rows: a ring of
// shades and blocks around a K whose lower leg is red.
//
// Shape:   '#' full block (219)   '=' dark shade (178)
//          '+' medium shade (177) '.' light shade (176)   ' ' blank
// Colour:  'W' white   'g' light grey   'd' dark grey   'R' light red
//          'r' red     ' ' black
constexpr std::array<std::string_view, kLogoHeight> kShape = {
    "       ...+++++...       ",  //
    "    .++###########++.    ",  //
    "  .+###           ###+.  ",  //
    " .+##    ##   ##    ##+. ",  //
    ".+##     ## ##       ##+.",  //
    ".=#      ####         #=.",  //
    ".+##     ## ##       ##+.",  //
    " .+##    ##   ##    ##+. ",  //
    "  .+###           ###+.  ",  //
    "    .++###########++.    ",  //
    "       ...+++++...       ",  //
};
constexpr std::array<std::string_view, kLogoHeight> kColour = {
    "       ddddddddddd       ",  //
    "    ddgWWWWWWWWWWWgdd    ",  //
    "  ddgWW           ggdd   ",  //
    " ddWW    WW   WW    ggdd ",  //
    "ddgW     WW WW       ggdd",  //
    "ddW      WWRR         gdd",  //
    "ddgW     WW Rr       ggdd",  //
    " ddgW    WW   Rr    ggdd ",  //
    "  ddggg           gggdd  ",  //
    "    ddgggggggggggggdd    ",  //
    "       ddddddddddd       ",  //
};

static_assert([] {
  for (std::size_t row = 0; row < kLogoHeight; ++row) {
    if (kShape[row].size() != kLogoShownColumns || kColour[row].size() != kLogoShownColumns) return false;
  }
  return true;
}());

constexpr std::uint8_t ShapeChar(char shape) {
  switch (shape) {
    case '#':
      return 219;
    case '=':
      return 178;
    case '+':
      return 177;
    case '.':
      return 176;
    default:
      return ' ';
  }
}

// Foreground on black.
constexpr std::uint8_t ColourAttribute(char colour) {
  switch (colour) {
    case 'W':
      return 15;
    case 'g':
      return 7;
    case 'd':
      return 8;
    case 'R':
      return 12;
    case 'r':
      return 4;
    default:
      return 0;
  }
}

// Columns the door never shows: blanks in light grey on black.
constexpr std::uint8_t kUnshownAttribute = 0x07;

constexpr std::string_view kProductLine = "Kelvane v0.02";
constexpr std::uint8_t kPanelTextColumn = 33;
// The text stays on its row: it ends at column 79 at the latest.
constexpr std::size_t kPanelTextRoom = 79 - kPanelTextColumn + 1;
constexpr std::uint32_t kPanelPauseMs = 500;

std::array<std::uint8_t, kLogoPictureSize> BuildPicture() {
  std::array<std::uint8_t, kLogoPictureSize> picture{};
  StoreLe16(picture, 0, kLogoWidth);
  StoreLe16(picture, 2, kLogoHeight);
  StoreLe16(picture, 4, kLogoCellBytes);
  for (std::size_t row = 0; row < kLogoHeight; ++row) {
    for (std::size_t column = 0; column < kLogoWidth; ++column) {
      const std::size_t cell = kLogoHeaderSize + (row * kLogoWidth + column) * 2;
      const bool shown = column < kLogoShownColumns;
      picture[cell] = shown ? ShapeChar(kShape[row][column]) : ' ';
      picture[cell + 1] = shown ? ColourAttribute(kColour[row][column]) : kUnshownAttribute;
    }
  }
  return picture;
}

std::uint8_t RowByte(int row) {
  return static_cast<std::uint8_t>(row);
}

}  // namespace

std::span<const std::uint8_t, kLogoPictureSize> LogoPicture() {
  static const std::array<std::uint8_t, kLogoPictureSize> picture = BuildPicture();
  return picture;
}

LogoCell LogoCellAt(std::size_t column, std::size_t row) {
  const std::size_t cell = kLogoHeaderSize + (row * kLogoWidth + column) * 2;
  const auto picture = LogoPicture();
  return {picture[cell], picture[cell + 1]};
}

void ShowLogo(DoorSession& door, std::string_view text) {
  const int mid = static_cast<int>(door.config.DescStartY.Get()) +
                  (static_cast<int>(door.config.DescEndY.Get()) - static_cast<int>(door.config.DescStartY.Get())) / 2;
  // Rows off the screen's rows 1 to 24 (a small window near the top) are
  // left out rather than written somewhere else.
  const auto on_screen = [](int row) { return row >= 1 && row < platform::kScreenRows; };

  SetColor(door, 7, 0);
  for (std::size_t j = 0; j < kLogoHeight; ++j) {
    const int row = mid - 6 + static_cast<int>(j);
    if (!on_screen(row)) continue;
    WriteAt(door, 3, RowByte(row), "");
    // Cells of one colour go out together; the colour changes only where
    // the picture's attribute does.
    std::string run;
    for (std::size_t i = 0; i < kLogoShownColumns; ++i) {
      const LogoCell cell = LogoCellAt(i, j);
      if (cell.attribute != door.screen.Attribute()) {
        if (!run.empty()) WriteText(door, run);
        run.clear();
        SetColor(door, cell.attribute % 16, cell.attribute / 16);
      }
      run.push_back(static_cast<char>(cell.ch));
    }
    if (!run.empty()) WriteText(door, run);
  }
  if (on_screen(mid - 2)) {
    SetColor(door, 8, 0);
    WriteAt(door, kPanelTextColumn, RowByte(mid - 2), kProductLine);
  }
  if (on_screen(mid)) {
    SetColor(door, 15, 0);
    WriteAt(door, kPanelTextColumn, RowByte(mid), text.substr(0, kPanelTextRoom));
  }
  Pause(door, kPanelPauseMs);
}

}  // namespace kelvane
