/*
 * Reads the finished background image cell by cell and checks the frame, the downward name, the
 * logo's shading and the blank remainder. Each test gets the same constant image from
 * BackgroundScreen, built on the first call, so the tests can run in any order. Coordinates count
 * from 1, column first: (2, 2) is the second cell of the second row.
 */
#include "setup/background_screen.h"

#include <gtest/gtest.h>

#include <set>

#include "setup/setup_test_fixture.h"

namespace kelvcfg {
namespace {

using testing::AttrAt;
using testing::CharAt;

constexpr std::uint8_t kDarkGrey = 0x08;
constexpr std::uint8_t kMagenta = 0x05;

TEST(BackgroundScreen, HasTheDarkGreyFrameWithBreaks) {
  const platform::ScreenImage& image = BackgroundScreen();
  // Corner glyphs in code page 437. Row 2 is checked only here, since the logo cuts through its
  // line.
  EXPECT_EQ(CharAt(image, 2, 2), 218);
  EXPECT_EQ(CharAt(image, 79, 2), 191);
  EXPECT_EQ(CharAt(image, 2, 23), 192);
  EXPECT_EQ(CharAt(image, 79, 23), 217);
  int breaks = 0;
  const std::set<std::uint8_t> horizontal = {196, '-', ':'};
  for (int x = 3; x <= 78; ++x) {
    EXPECT_TRUE(horizontal.contains(CharAt(image, x, 23))) << x;
    EXPECT_EQ(AttrAt(image, x, 23), kDarkGrey) << x;
    if (CharAt(image, x, 23) != 196) ++breaks;
  }
  // Rows 3 to 22 of both sides are frame, except where the name stands.
  const std::set<std::uint8_t> vertical = {179, '|', ':'};
  for (int y = 3; y <= 22; ++y) {
    for (int x : {2, 79}) {
      // Nine letters fill rows 6 to 14 on the left and 12 to 20 on the right; they are magenta and
      // would fail the frame checks.
      const bool name = (x == 2 && y >= 6 && y <= 14) || (x == 79 && y >= 12 && y <= 20);
      if (name) continue;
      EXPECT_TRUE(vertical.contains(CharAt(image, x, y))) << x << "," << y;
      EXPECT_EQ(AttrAt(image, x, y), kDarkGrey) << x << "," << y;
      if (CharAt(image, x, y) != 179) ++breaks;
    }
  }
  // The bottom line has three breaks and the sides have six more.
  EXPECT_GE(breaks, 3);
}

TEST(BackgroundScreen, WritesTheGroupNameDownwardsInBothFrameLines) {
  const platform::ScreenImage& image = BackgroundScreen();
  const std::string name = "Solvander";
  for (std::size_t i = 0; i < name.size(); ++i) {
    const int offset = static_cast<int>(i);
    EXPECT_EQ(CharAt(image, 2, 6 + offset), name[i]);
    EXPECT_EQ(AttrAt(image, 2, 6 + offset), kMagenta);
    EXPECT_EQ(CharAt(image, 79, 12 + offset), name[i]);
    EXPECT_EQ(AttrAt(image, 79, 12 + offset), kMagenta);
  }
}

TEST(BackgroundScreen, ShadesTheLogoFromWhiteThroughLightMagentaToMagenta) {
  const platform::ScreenImage& image = BackgroundScreen();
  const std::uint8_t shade[] = {0x0F, 0x0D, 0x05};
  const std::set<std::uint8_t> blocks = {219, 220, 223};
  for (int y = 1; y <= 3; ++y) {
    int cells = 0;
    // Columns 4 to 44 hold just the logo: on row 2 the frame line ends at column 3 and resumes at
    // 45.
    for (int x = 4; x <= 44; ++x) {
      const std::uint8_t ch = CharAt(image, x, y);
      // Gaps between letters keep the normal attribute, not the row's shade.
      if (ch == ' ') continue;
      EXPECT_TRUE(blocks.contains(ch)) << x << "," << y;
      EXPECT_EQ(AttrAt(image, x, y), shade[y - 1]) << x << "," << y;
      ++cells;
    }
    EXPECT_GT(cells, 20) << y;
  }
}

TEST(BackgroundScreen, LeavesTheInsideAndTheLastRowsBlank) {
  const platform::ScreenImage& image = BackgroundScreen();
  for (int y = 4; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      if ((x == 2 || x == 79) && y <= 23) continue;
      // Skips the bottom frame line; its corners are already passed over above, while rows 24 and
      // 25 are checked in full.
      if (y == 23 && x > 2 && x < 79) continue;
      ASSERT_EQ(CharAt(image, x, y), ' ') << x << "," << y;
      ASSERT_EQ(AttrAt(image, x, y), 0x07) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace kelvcfg
