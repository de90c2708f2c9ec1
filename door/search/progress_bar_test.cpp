/*
 * Checks the bar first as plain text over a full swing and then as drawn on a fake door, where
 * both the screen and the bytes sent are compared.
 */
#include "door/search/progress_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/session/testing/fake_door.h"

namespace kelvane {
namespace {

// Returns the length of the leading shade and also checks that the text is 25 cells long with
// nothing but blanks after it.
std::size_t Shaded(const std::string& cells) {
  EXPECT_EQ(cells.size(), kProgressBarCells);
  const std::size_t count = cells.find_first_not_of(kProgressBarChar);
  // A full bar has no other character to find, so its whole size is the answer.
  const std::size_t shaded = count == std::string::npos ? cells.size() : count;
  EXPECT_EQ(cells.find_first_not_of(' ', shaded), std::string::npos) << "blanks after the shade";
  return shaded;
}

// 1 to 25, 25 again, down to an empty bar, then up again.
TEST(ProgressBarTest, GrowsShowsTheFullBarTwiceShrinksAndGrowsAgain) {
  ProgressBar bar;
  std::vector<std::size_t> shown;
  // 56 drawings: 25 growing, 1 repeated, 25 shrinking, 1 empty and 4 growing again.
  for (int i = 0; i < 56; ++i) {
    shown.push_back(Shaded(bar.Cells()));
    bar.Advance();
  }
  std::vector<std::size_t> expected;
  for (std::size_t n = 1; n <= 25; ++n) expected.push_back(n);
  expected.push_back(25);
  // The loop ends at 1 because an unsigned `n` could never fall below 0; the empty bar is added
  // separately.
  for (std::size_t n = 25; n >= 1; --n) expected.push_back(n);
  expected.push_back(0);
  for (std::size_t n = 1; n <= 4; ++n) expected.push_back(n);
  EXPECT_EQ(shown, expected);
}

TEST(ProgressBarTest, TickDrawsOverTheAreaNameInTheHighColours) {
  testing::FakeDoor fake;
  fake.StartSession(/*local=*/false);
  fake.door.config.AreaStatusY.Set(3);
  fake.door.config.StatusHighColor = 14;
  fake.door.config.StatusBackColor = 1;
  ProgressBar bar{.width = 3, .step = 1};
  // Discards what the session start sent, leaving the tick's own write.
  fake.link.ClearSent();
  ProgressTick(fake.door, bar);
  EXPECT_EQ(bar.width, 4);
  const std::string row = fake.door.screen.RowText(3);
  EXPECT_EQ(row.substr(3, 25), std::string(3, kProgressBarChar) + std::string(22, ' '));
  EXPECT_EQ(fake.door.screen.CellAt(4, 3).attribute, 14 + 16 * 1);
  // Column 28 is the bar's last cell, so the blanks are coloured too.
  EXPECT_EQ(fake.door.screen.CellAt(28, 3).attribute, 14 + 16 * 1);
  // One write of the colour, the place and the cells.
  EXPECT_EQ(fake.link.sends(), std::vector<std::string>{"\x1b[1;33;44m\x1b[3;4H" + std::string(3, kProgressBarChar) +
                                                        std::string(22, ' ')});
}

}  // namespace
}  // namespace kelvane
