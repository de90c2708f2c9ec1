/*
 * Drives the colour section with scripted key presses and checks the record it edits and the
 * screens it draws. A test queues its keys on a rig, ends them with Esc so that the section
 * returns, and runs ColorSection on a config record. The rig keeps a picture of the screen for
 * each wait for a key: seen()[0] is the opening screen and seen()[n] the one after n keys. A run
 * starts on item 1, so item n takes n - 1 presses of Right.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "config/config_file.h"
#include "setup/sections.h"
#include "setup/setup_test_fixture.h"

namespace kelvcfg {
namespace {

using platform::scan::kDown;
using platform::scan::kF1;
using platform::scan::kLeft;
using platform::scan::kRight;
using platform::scan::kUp;
using testing::AttrAt;
using testing::CharAt;
using testing::TextAt;
using testing::ToolkitRig;

// Row 25 without its trailing spaces. On a blank row find_last_not_of gives npos, npos + 1 wraps
// to 0, and the result is an empty string.
std::string StatusLine(const platform::ScreenImage& image) {
  std::string line = TextAt(image, 1, 25, 80);
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

class ColorSectionTest : public ::testing::Test {
 protected:
  platform::DosError Run() { return ColorSection(rig_.ui, config_); }
  // Selects item `item` (from 1) with Right, then presses `key` `times` times.
  void Press(int item, std::uint8_t key, int times) {
    rig_.keys.Repeat(item - 1, kRight).Repeat(times, key).Esc();
    // A failed ASSERT leaves only this helper: the calling test still goes on to its own checks.
    ASSERT_EQ(Run(), platform::DosError::kNone);
  }
  // The help file's path does not exist, so F1 brings up a message box instead of a help page.
  ToolkitRig rig_{"/nonexistent/KELVCFG.HLP"};
  kelvane::ConfigRecord config_ = kelvane::DefaultConfig("");
};

TEST_F(ColorSectionTest, OpensWithThePreviewAndTheFirstItemOnTheStatusLine) {
  rig_.keys.Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  const platform::ScreenImage& image = rig_.keys.seen()[0].image;
  EXPECT_EQ(StatusLine(image), "Lightbar y-position");
  for (int x = 1; x <= 80; ++x) ASSERT_EQ(AttrAt(image, x, 25), 0x0F) << x;
  EXPECT_EQ(TextAt(image, 4, 1, 19), "[GEN] General files");
  // The section clears the Esc that closed it, so LastKey() no longer reports it.
  EXPECT_EQ(rig_.ui.LastKey(), 0);
}

TEST_F(ColorSectionTest, LeftAndRightWalkTheItemsAndWrapAround) {
  // Left from item 1 goes to item 25, the next two Rights to items 1 and 2, and the ten after them
  // to item 12.
  rig_.keys.Extended(kLeft).Extended(kRight).Extended(kRight).Repeat(10, kRight).Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  const auto& seen = rig_.keys.seen();
  EXPECT_EQ(StatusLine(seen[1].image), "Usercolor when entering keyword or newfiles color");
  EXPECT_EQ(StatusLine(seen[2].image), "Lightbar y-position");
  EXPECT_EQ(StatusLine(seen[3].image), "Statusbar, areaname y-position");
  EXPECT_EQ(StatusLine(seen.back().image), "Lightbar inactive background color");
}

// Which record byte each item changes, in the item order of the section.
TEST_F(ColorSectionTest, EachItemChangesItsOwnField) {
  // Items 1 to 6 are 16-bit words, listed by their low byte, which is stored first; the others are
  // single bytes. From item 11 on, the item order departs from the record order. No item changes
  // offset 532.
  const std::size_t offsets[25] = {512, 514, 516, 518, 520, 522, 524, 525, 526, 527, 530, 531, 528,
                                   529, 534, 535, 539, 533, 536, 537, 538, 540, 541, 542, 543};
  // Start values away from the limits, so that one Up takes effect whichever item is chosen: rows
  // at 10, the window from 6 to 20, colours at 3.
  kelvane::ConfigRecord middle = kelvane::DefaultConfig("");
  for (kelvane::ConfigWord* row : {&middle.LightbarY, &middle.AreaStatusY, &middle.TimeStatusY, &middle.MessageY}) {
    row->Set(10);
  }
  middle.DescStartY.Set(6);
  middle.DescEndY.Set(20);
  for (std::size_t offset = 524; offset <= 543; ++offset) kelvane::RecordBytes(middle)[offset] = 3;

  for (int item = 1; item <= 25; ++item) {
    ToolkitRig rig("/nonexistent/KELVCFG.HLP");
    kelvane::ConfigRecord config = middle;
    rig.keys.Repeat(item - 1, kRight).Extended(kUp).Esc();
    ASSERT_EQ(ColorSection(rig.ui, config), platform::DosError::kNone);
    const std::size_t expected = offsets[item - 1];
    // The whole record is compared, so a write to a neighbouring byte fails too. Row 10 becomes 9
    // in its low byte while the high byte stays 0; colour 3 becomes 4.
    for (std::size_t offset = 0; offset < kelvane::kConfigRecordSize; ++offset) {
      const int before = kelvane::RecordBytes(middle)[offset];
      const int after = kelvane::RecordBytes(config)[offset];
      if (offset != expected) {
        ASSERT_EQ(after, before) << "item " << item << " offset " << offset;
      } else {
        // Up moves a row up and raises a colour number.
        ASSERT_EQ(after, item <= 6 ? before - 1 : before + 1) << "item " << item;
      }
    }
  }
}

TEST_F(ColorSectionTest, RowsStayWithinOneTo24) {
  config_.LightbarY.Set(23);
  config_.AreaStatusY.Set(2);
  // The first Down takes LightbarY to 24 and the other two change nothing; likewise only the first
  // Up moves AreaStatusY, from 2 to 1.
  rig_.keys.Repeat(3, kDown).Extended(kRight).Repeat(3, kUp).Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  EXPECT_EQ(config_.LightbarY.Get(), 24);
  EXPECT_EQ(config_.AreaStatusY.Get(), 1);
}

TEST_F(ColorSectionTest, TheListWindowKeepsFourRows) {
  // With DescStartY 4, Up on item 6 stops at DescEndY 8.
  Press(6, kUp, 30);
  EXPECT_EQ(config_.DescEndY.Get(), 8);
  EXPECT_EQ(config_.DescStartY.Get(), 4);
}

// Down on item 5 is held at DescEndY - 1: from 4 the row reaches 7 in three presses and the other
// seven do nothing. This limit is closer than the one for Up on item 6, which keeps DescEndY four
// below DescStartY.
TEST_F(ColorSectionTest, DescStartYStopsAboveDescEndY) {
  config_.DescEndY.Set(8);
  Press(5, kDown, 10);
  EXPECT_EQ(config_.DescStartY.Get(), 7);
}

TEST_F(ColorSectionTest, DescEndYRisesTo25AndDescStartYFallsTo1) {
  Press(6, kDown, 5);
  // DescEndY may reach 25, one row further than the 24 at which LightbarY stops.
  EXPECT_EQ(config_.DescEndY.Get(), 25);
  // A second rig supplies a new key script, while config_ carries over from the first run. Ten Ups
  // are more than the three that take DescStartY from 4 to 1.
  ToolkitRig rig("/nonexistent/KELVCFG.HLP");
  rig.keys.Repeat(4, kRight).Repeat(10, kUp).Esc();
  ASSERT_EQ(ColorSection(rig.ui, config_), platform::DosError::kNone);
  EXPECT_EQ(config_.DescStartY.Get(), 1);
}

TEST_F(ColorSectionTest, RowsCompareAsUnsigned16BitNumbers) {
  // A DescEndY of 0 from a hand-made file: DescEndY - 1 is 65535, so Down on
  // item 6 does nothing and Down on item 5 goes on raising DescStartY.
  config_.DescEndY.Set(0);
  rig_.keys.Repeat(5, kRight).Extended(kDown).Extended(kLeft).Repeat(3, kDown).Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  EXPECT_EQ(config_.DescEndY.Get(), 0);
  // Three presses from 4. A signed comparison would see a limit of -1 and leave the row at 4.
  EXPECT_EQ(config_.DescStartY.Get(), 7);
}

TEST_F(ColorSectionTest, ColoursStayWithinTheirRange) {
  struct Case {
    int item;
    std::uint8_t kelvane::ConfigRecord::*field;
    std::uint8_t start;
    std::uint8_t key;
    std::uint8_t expected;
  };
  // The background fields stop at 7 and SideCharsColor at 15; the lower limit is 0.
  for (const Case& c : {Case{8, &kelvane::ConfigRecord::StatusBackColor, 6, kUp, 7},
                        Case{12, &kelvane::ConfigRecord::LightbarInactiveBg, 7, kUp, 7},
                        Case{7, &kelvane::ConfigRecord::SideCharsColor, 14, kUp, 15},
                        Case{18, &kelvane::ConfigRecord::FileNameColor, 1, kDown, 0},
                        Case{16, &kelvane::ConfigRecord::TagbarBg, 0, kDown, 0},
                        // A value from a hand-made file above the range is kept.
                        Case{9, &kelvane::ConfigRecord::StatusTextColor, 200, kUp, 200}}) {
    ToolkitRig rig("/nonexistent/KELVCFG.HLP");
    kelvane::ConfigRecord config = kelvane::DefaultConfig("");
    config.*c.field = c.start;
    // Three presses overshoot the limit: 6 becomes 7 on the first and stays there for the other
    // two. The 200 is neither raised nor pulled back into the range.
    rig.keys.Repeat(c.item - 1, kRight).Repeat(3, c.key).Esc();
    ASSERT_EQ(ColorSection(rig.ui, config), platform::DosError::kNone);
    EXPECT_EQ(config.*c.field, c.expected) << "item " << c.item;
  }
}

TEST_F(ColorSectionTest, UpAndDownRedrawThePreviewAndLeftAndRightOnlyTheStatusLine) {
  rig_.keys.Extended(kUp).Extended(kRight).Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  const auto& seen = rig_.keys.seen();
  // LightbarY went from 24 to 23: the bar moved.
  EXPECT_EQ(CharAt(seen[0].image, 2, 24), 0xDE);
  // The bar's character is on the new row and gone from the old one, so the old picture was
  // cleared and not just drawn over.
  EXPECT_EQ(CharAt(seen[1].image, 2, 23), 0xDE);
  EXPECT_EQ(CharAt(seen[1].image, 2, 24), 0);
  // Right changed the status line only.
  const std::size_t above_status_line = 24 * 160;
  // A row takes 160 bytes, 80 cells of a character and an attribute, so the first 3840 bytes are
  // rows 1 to 24.
  EXPECT_TRUE(std::equal(seen[1].image.begin(), seen[1].image.begin() + above_status_line, seen[2].image.begin()));
  EXPECT_EQ(StatusLine(seen[2].image), "Statusbar, areaname y-position");
}

TEST_F(ColorSectionTest, F1ShowsHelpAndLeavesThePreviewAsItWas) {
  rig_.keys.Extended(kF1).Enter().Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  const auto& seen = rig_.keys.seen();
  // Three waits: the section, the message box, which takes the Enter, and the section again. The
  // ASSERT keeps the indexing below within the list.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(TextAt(seen[1].image, 10, 10, 21), "Helpfile is not found");
  EXPECT_EQ(seen[2].image, seen[0].image);
}

}  // namespace
}  // namespace kelvcfg
