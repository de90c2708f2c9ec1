/*
 * Runs MainMenu on a rig whose keys are queued before the call, then checks what was on the screen
 * as each key was read. The rig records one screen per key, an extended key counting once, and the
 * screen shows the state before that key takes effect. A test therefore needs one more key to see
 * the result of the last one, and each script ends with the keys that leave the menu.
 */
#include <gtest/gtest.h>

#include "config/config_file.h"
#include "setup/sections.h"
#include "setup/setup_test_fixture.h"

namespace kelvcfg {
namespace {

using platform::scan::kDown;
using platform::scan::kF1;
using platform::scan::kUp;
using testing::AttrAt;
using testing::Seen;
using testing::TextAt;
using testing::ToolkitRig;

// The number of the item shown selected (white on magenta), 0 for none.
int SelectedItem(const Seen& seen) {
  // Becomes -1 as soon as a second item is highlighted and stays there, so a leftover highlight
  // fails the comparison with any item number.
  int selected = 0;
  for (int item = 1; item <= 4; ++item) {
    if (AttrAt(seen.image, 4, 4 + item) == 0x5F) selected = selected == 0 ? item : -1;
  }
  return selected;
}

class MainMenuTest : public ::testing::Test {
 protected:
  platform::DosError Run() { return MainMenu(rig_.ui, config_); }
  // No help file exists at this path, so F1 leads to the message box instead of a help screen.
  ToolkitRig rig_{"/nonexistent/KELVCFG.HLP"};
  kelvane::ConfigRecord config_ = kelvane::DefaultConfig("");
};

TEST_F(MainMenuTest, DrawsTheFourItemsOverTheBackgroundWithTheCursorHidden) {
  rig_.keys.Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  const Seen& seen = rig_.keys.seen()[0];
  for (std::size_t i = 0; i < kMenuLabels.size(); ++i) {
    const int row = 5 + static_cast<int>(i);
    EXPECT_EQ(TextAt(seen.image, 4, row, 72),
              " " + std::string(kMenuLabels[i]) + std::string(71 - kMenuLabels[i].size(), ' '));
    for (int x = 4; x < 76; ++x) ASSERT_EQ(AttrAt(seen.image, x, row), i == 0 ? 0x5F : 0x07) << x << "," << row;
  }
  EXPECT_FALSE(seen.cursor_visible);
  // Column 2 lies left of the items, so this letter can only come from the background.
  EXPECT_EQ(TextAt(seen.image, 2, 6, 1), "S");
}

TEST_F(MainMenuTest, UpAndDownStopAtTheEndsWithoutWrapping) {
  rig_.keys.Extended(kUp).Repeat(5, kDown).Extended(kUp).Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  std::vector<int> selected;
  for (const Seen& seen : rig_.keys.seen()) selected.push_back(SelectedItem(seen));
  // The first Up finds item 1 already selected, the fourth and fifth Down stay on 4, and the last
  // Up shows as 3 when Esc is read.
  EXPECT_EQ(selected, (std::vector<int>{1, 1, 2, 3, 4, 4, 4, 3}));
}

TEST_F(MainMenuTest, TheLettersHAndPActAsUpAndDown) {
  // Typed in lower case, so this also covers the upper-casing in WaitKey: 1 goes to 2, 3, 4 and
  // back to 3.
  rig_.keys.Type("ppph").Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  EXPECT_EQ(SelectedItem(rig_.keys.LastSeen()), 3);
}

TEST_F(MainMenuTest, EscOrTheExitItemLeavesWithTheEditingCursorAtRow24) {
  for (bool by_exit_item : {false, true}) {
    ToolkitRig rig("/nonexistent/KELVCFG.HLP");
    if (by_exit_item) {
      rig.keys.Repeat(3, kDown).Enter().Type("never read");
    } else {
      rig.keys.Extended(kDown).Esc().Type("never read");
    }
    EXPECT_EQ(MainMenu(rig.ui, config_), platform::DosError::kNone);
    // All ten characters of "never read" are still queued, so the menu read nothing after the key
    // that ended it.
    EXPECT_EQ(rig.keys.Left(), 10u);
    EXPECT_TRUE(rig.screen.CursorVisible());
    EXPECT_EQ(rig.screen.CursorColumn(), 1);
    EXPECT_EQ(rig.screen.CursorRow(), 24);
    EXPECT_EQ(rig.ui.LastKey(), 0);
  }
}

TEST_F(MainMenuTest, EnterRunsTheSelectedSectionAndTheMenuComesBackWithTheSameItem) {
  struct Case {
    int item;
    const char* title;
  };
  for (const Case& c : {Case{1, " Commandline section"}, Case{3, " Toggle section"}}) {
    ToolkitRig rig("/nonexistent/KELVCFG.HLP");
    // The first Esc leaves the section, the second the menu. For item 3 that is two Downs, Enter
    // and two Escs: five screens, of which seen[3] is the section's first.
    rig.keys.Repeat(c.item - 1, kDown).Enter().Esc().Esc();
    EXPECT_EQ(MainMenu(rig.ui, config_), platform::DosError::kNone);
    const auto& seen = rig.keys.seen();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.item + 2));
    EXPECT_EQ(TextAt(seen[c.item].image, 49, 2, std::string(c.title).size()), c.title) << c.item;
    EXPECT_EQ(SelectedItem(seen.back()), c.item);
  }
}

TEST_F(MainMenuTest, F1ShowsHelpScreen3AndTheMenuStaysAsItWas) {
  rig_.keys.Extended(kDown).Extended(kF1).Enter().Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  const auto& seen = rig_.keys.seen();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(TextAt(seen[2].image, 10, 10, 35), "Helpfile is not found (KELVCFG.HLP)");
  // seen[1] is the menu when F1 was read, seen[3] the menu after the message box closed.
  EXPECT_EQ(seen[3].image, seen[1].image);
}

}  // namespace
}  // namespace kelvcfg
