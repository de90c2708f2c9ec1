// The setup program's background picture: the title logo, the frame and
// the group name, as one 80x25 screen image that ShowBackground copies into
// screen memory.
//
// The picture is kept here as two layers of 25 lines of 80 cells each. The
// first gives the characters as their glyphs; the logo is drawn in half
// blocks, two pixel rows to a text row. The second paints each cell with the
// colour letter under it:
//   W white, L light magenta, M magenta (the logo shaded from top to bottom,
//   and the group name), g dark grey (the frame and its breaks);
//   a blank leaves the cell light grey on black.
// Both are turned into cells once, at first use.
#include "setup/background_screen.h"

#include <array>
#include <string_view>

#include "base/cp437.h"

namespace kelvcfg {
namespace {

using Row = std::u32string_view;

// clang-format off
constexpr std::array<Row, platform::kScreenRows> kGlyphs = {
    U"   ██ ▄▀ ██▀▀▀ ██    ██  █ ▄█▀▀▄ ██▄ █ ██▀▀▀                                    ",
    U" ┌─███▄  ██▀▀  ██    ██ ▄█ ██▄▄█ ██▀██ ██▀▀ ──:─────────-─────────:───────────┐ ",
    U" │ ██ ▀█ ██▄▄▄ ██▄▄▄  ▀█▀  ██  █ ██  █ ██▄▄▄                                  │ ",
    U" :                                                                            | ",
    U" │                                                                            │ ",
    U" S                                                                            │ ",
    U" o                                                                            : ",
    U" l                                                                            │ ",
    U" v                                                                            │ ",
    U" a                                                                            │ ",
    U" n                                                                            │ ",
    U" d                                                                            S ",
    U" e                                                                            o ",
    U" r                                                                            l ",
    U" │                                                                            v ",
    U" │                                                                            a ",
    U" |                                                                            n ",
    U" │                                                                            d ",
    U" │                                                                            e ",
    U" :                                                                            r ",
    U" │                                                                            │ ",
    U" │                                                                            : ",
    U" └──────────────-────────────────────:────────────────────-───────────────────┘ ",
    U"                                                                                ",
    U"                                                                                ",
};

constexpr std::array<std::string_view, platform::kScreenRows> kPaint = {
    "   WW WW WWWWW WW    WW  W WWWWW WWW W WWWWW                                    ",
    " ggLLLL  LLLL  LL    LL LL LLLLL LLLLL LLLL ggggggggggggggggggggggggggggggggggg ",
    " g MM MM MMMMM MMMMM  MMM  MM  M MM  M MMMMM                                  g ",
    " g                                                                            g ",
    " g                                                                            g ",
    " M                                                                            g ",
    " M                                                                            g ",
    " M                                                                            g ",
    " M                                                                            g ",
    " M                                                                            g ",
    " M                                                                            g ",
    " M                                                                            M ",
    " M                                                                            M ",
    " M                                                                            M ",
    " g                                                                            M ",
    " g                                                                            M ",
    " g                                                                            M ",
    " g                                                                            M ",
    " g                                                                            M ",
    " g                                                                            M ",
    " g                                                                            g ",
    " g                                                                            g ",
    " gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg ",
    "                                                                                ",
    "                                                                                ",
};
// clang-format on

constexpr bool EveryRowIsAScreenWide() {
  for (const Row& row : kGlyphs) {
    if (row.size() != platform::kScreenColumns) return false;
  }
  for (std::string_view row : kPaint) {
    if (row.size() != platform::kScreenColumns) return false;
  }
  return true;
}
static_assert(EveryRowIsAScreenWide(), "each row of the background has 80 cells");

constexpr std::uint8_t AttributeOf(char paint) {
  switch (paint) {
    case 'W':
      return 0x0F;
    case 'L':
      return 0x0D;
    case 'M':
      return 0x05;
    case 'g':
      return 0x08;
    default:
      return platform::kNormalAttribute;
  }
}

platform::ScreenImage BuildBackground() {
  platform::ScreenImage image{};
  std::size_t at = 0;
  for (std::size_t row = 0; row < kGlyphs.size(); ++row) {
    for (std::size_t column = 0; column < platform::kScreenColumns; ++column) {
      // Every glyph used above is in code page 437; a "?" would show a typo.
      image[at++] = kelvane::UnicodeToCp437(kGlyphs[row][column]).value_or('?');
      image[at++] = AttributeOf(kPaint[row][column]);
    }
  }
  return image;
}

}  // namespace

const platform::ScreenImage& BackgroundScreen() {
  static const platform::ScreenImage image = BuildBackground();
  return image;
}

}  // namespace kelvcfg
