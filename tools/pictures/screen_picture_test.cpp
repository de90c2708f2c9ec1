#include "tools/pictures/screen_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "wideview/psf_font.h"

namespace kelvane::pictures {
namespace {

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kBlue = 0x0000AA;
constexpr std::uint32_t kYellow = 0xFFFF55;
constexpr std::uint32_t kLightGrey = 0xAAAAAA;

// The colours of the 9×16 dots of one cell (column and row from 1).
std::set<std::uint32_t> CellColours(const wideview::FrameBuffer& frame, int column, int row) {
  std::set<std::uint32_t> colours;
  for (int y = (row - 1) * 16; y < row * 16; ++y) {
    for (int x = (column - 1) * 9; x < column * 9; ++x) colours.insert(frame.At(x, y));
  }
  return colours;
}

TEST(DrawTextScreen, ShowsEachCellInItsColoursAtNineBySixteenDots) {
  std::string error;
  const std::optional<wideview::GlyphTable> font = wideview::LoadConsoleFont(wideview::kDefaultFontPath, error);
  if (!font) GTEST_SKIP() << error << " (tools/deps.sh test installs console-data)";

  std::array<std::uint8_t, kScreenBytes> memory{};
  for (std::size_t cell = 0; cell < kScreenBytes / 2; ++cell) {
    memory[cell * 2] = ' ';
    memory[cell * 2 + 1] = 0x07;
  }
  memory[0] = 'A';
  memory[1] = 0x1E;                       // yellow on blue
  memory[(24 * 80 + 79) * 2] = 0xDB;      // a full block, bottom right
  memory[(24 * 80 + 79) * 2 + 1] = 0x87;  // light grey, blinking
  const wideview::FrameBuffer frame = DrawTextScreen(memory, *font);

  ASSERT_EQ(frame.width, 720);
  ASSERT_EQ(frame.height, 400);
  EXPECT_EQ(CellColours(frame, 1, 1), (std::set<std::uint32_t>{kBlue, kYellow}));
  EXPECT_EQ(CellColours(frame, 2, 1), (std::set<std::uint32_t>{kBlack}));
  // Blinking text is shown; a line-graphics character fills the ninth
  // column too, so the full block is solid.
  EXPECT_EQ(CellColours(frame, 80, 25), (std::set<std::uint32_t>{kLightGrey}));
  // No cursor anywhere: the cell under the BIOS cursor (top left) is only
  // the letter.
  EXPECT_EQ(frame.At(0, 14), kBlue);
}

}  // namespace
}  // namespace kelvane::pictures
