/*
 * Checks the scrolling list in three layers: the window arithmetic of ListScroll, the texts of the
 * rows, and the key loop on a fake door. Move changes only the selection, and AdjustTop has to
 * follow before the window fits it again; the loop tests show that order at work. For them, keys
 * are queued first and the drawing callbacks record which entry went to which row.
 */
#include "door/lister/area_selection_scroll.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "door/session/key_input.h"
#include "door/session/testing/fake_door.h"

namespace kelvane {
namespace {

using platform::BiosKey;
using platform::ExtendedKey;
namespace scan = platform::scan;

TEST(ListScrollTest, SpansOfTheDefaultWindow) {
  EXPECT_EQ(MaxAreaSpan(4, 23), 16) << "17 area rows, 5 to 21";
  EXPECT_EQ(MaxGroupSpan(4, 23), 18) << "19 group rows, 5 to 23";
  struct Case {
    std::int32_t entries;
    std::int32_t max_span;
    std::int32_t span;
  };
  // The span is one less than the number of rows: 5 entries give 4, and 18 entries are held to 16.
  // A negative maximum is raised to 0, which still leaves one row.
  for (const Case& c : {Case{1, 16, 0}, Case{5, 16, 4}, Case{17, 16, 16}, Case{18, 16, 16}, Case{60, 18, 18},
                        // A window too small for any row still shows one.
                        Case{10, -2, 0}, Case{10, 0, 0}}) {
    EXPECT_EQ(ListScroll(c.entries, c.max_span, 1).span, c.span) << c.entries << " " << c.max_span;
  }
}

TEST(ListScrollTest, TheFirstWindowHoldsTheSelection) {
  struct Case {
    std::int32_t entries;
    std::int32_t selected;
    std::int32_t top;
  };
  // The window has 17 rows and starts at top 1. Entry 18 lies past 1 + 16, so top becomes 18 - 16
  // / 2 = 10. Near the end the window is not pulled back to fill its rows: 60 gives top 52.
  const std::vector<Case> cases = {
      {60, 1, 1},    // the first entry
      {60, 17, 1},   // the last row of the first window
      {60, 18, 10},  // one past it: into the middle
      {60, 40, 32},  // the 40th of 60 with 17 rows: rows 32 to 48
      {60, 60, 52},  // the last: rows 52 to 68, 61 to 68 blank
      {5, 5, 1},     // fewer entries than rows
  };
  for (const Case& c : cases) {
    ListScroll list(c.entries, 16, c.selected);
    list.AdjustTop();
    EXPECT_EQ(list.top, c.top) << c.selected << " of " << c.entries;
    EXPECT_TRUE(list.SelectedInView());
  }
}

TEST(ListScrollTest, LeavingTheWindowCentresTheSelection) {
  ListScroll list(60, 16, 1);
  list.AdjustTop();
  // Sixteen steps reach the last row of the window; top stays at 1 because Move does not touch it.
  for (int i = 0; i < 16; ++i) list.Move(kKeyDown);
  EXPECT_EQ(list.sel, 17);
  EXPECT_TRUE(list.SelectedInView());
  list.Move(kKeyDown);
  EXPECT_FALSE(list.SelectedInView());
  list.AdjustTop();
  EXPECT_EQ(list.top, 10) << "entry 18 in the middle of rows 10 to 26";
  // Eight steps up from 18 reach entry 10, the window's first row; one more leaves it.
  for (int i = 0; i < 8; ++i) list.Move(kKeyUp);
  EXPECT_EQ(list.sel, 10);
  list.Move(kKeyUp);
  list.AdjustTop();
  EXPECT_EQ(list.top, 1) << "9 - 8 is 1";
  // Setting the fields directly puts the selection far above the window: 30 - 8 = 22. Below, 3 - 8
  // = -5 is raised to 1.
  list.sel = 30;
  list.top = 40;
  list.AdjustTop();
  EXPECT_EQ(list.top, 22) << "moved up past the window";
  list.sel = 3;
  list.top = 10;
  list.AdjustTop();
  EXPECT_EQ(list.top, 1) << "never below 1";
}

TEST(ListScrollTest, TheSelectionStaysOnTheList) {
  ListScroll list(3, 16, 1);
  list.Move(kKeyUp);
  EXPECT_EQ(list.sel, 1);
  for (int i = 0; i < 5; ++i) list.Move(kKeyDown);
  EXPECT_EQ(list.sel, 3);
  for (std::uint8_t key : {kKeyLeft, kKeyRight, kKeyEsc, std::uint8_t{'x'}}) list.Move(key);
  EXPECT_EQ(list.sel, 3);
  // The constructor pulls a selection from outside the list to its nearest end.
  EXPECT_EQ(ListScroll(3, 16, 9).sel, 3);
  EXPECT_EQ(ListScroll(3, 16, 0).sel, 1);
}

TEST(RowTextTest, Layouts) {
  // Names are padded or cut to 35 characters between two blanks, so a row is always 37 wide.
  EXPECT_EQ(GroupRowText("Games"), " Games" + std::string(30, ' ') + " ");
  EXPECT_EQ(GroupRowText(std::string(40, 'x')), " " + std::string(35, 'x') + " ");
  EXPECT_EQ(AreaNameText("Utilities"), " Utilities" + std::string(26, ' ') + " ");
  EXPECT_EQ(AreaSizeText(0), " 0      kb");
  EXPECT_EQ(AreaSizeText(65535), " 65535  kb");
  EXPECT_EQ(AreaBlankRow(), std::string(43, ' '));
  EXPECT_EQ(GroupBlankRow().size(), GroupRowText("x").size()) << "covers a whole group row";
}

// The key loop on the door, with rows recorded instead of drawn.
class RunScrollingListTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_.StartSession(/*local=*/false); }

  // The last key queued has to be one that ends the list, as the loop has no other way out.
  void Keys(std::initializer_list<BiosKey> keys) {
    for (const BiosKey& key : keys) fake_.keyboard.Push(key);
  }

  ScrollingListView View(bool esc_ends) {
    ScrollingListView view;
    view.first_row = 5;
    view.esc_ends = esc_ends;
    // Emptying rows_ here means it holds the last drawing only, while drawings_ counts them all.
    view.before_rows = [this] {
      ++drawings_;
      rows_.clear();
    };
    view.draw_row = [this](std::int32_t entry, std::int32_t row) { rows_[row] = entry; };
    view.mark_row = [this](std::int32_t entry, std::int32_t row, bool selected) {
      // Checked for marking and unmarking alike; only marking is recorded, so highlighted_ gets
      // one entry for each key awaited.
      EXPECT_EQ(rows_[row], entry) << "marked where it was drawn";
      if (selected) highlighted_.push_back(entry);
    };
    return view;
  }

  static constexpr BiosKey kDown = ExtendedKey(scan::kDown);
  static constexpr BiosKey kUp = ExtendedKey(scan::kUp);
  static constexpr BiosKey kEnter{13, scan::kEnter};
  static constexpr BiosKey kEsc{27, scan::kEsc};

  testing::FakeDoor fake_;
  int drawings_ = 0;
  std::map<std::int32_t, std::int32_t> rows_;  // screen row -> entry drawn there
  std::vector<std::int32_t> highlighted_;
};

TEST_F(RunScrollingListTest, EnterEndsWithTheSelectedEntry) {
  // Entry 40 puts top at 32, so rows 5 to 21 show entries 32 to 48. The moves to 42 and back stay
  // inside, and one drawing is enough.
  ListScroll list(60, 16, 40);
  Keys({kDown, kDown, kUp, kEnter});
  EXPECT_EQ(RunScrollingList(fake_.door, list, View(true)), kKeyEnter);
  EXPECT_EQ(list.sel, 41);
  EXPECT_EQ(drawings_, 1);
  EXPECT_EQ(rows_.begin()->first, 5);
  EXPECT_EQ(rows_.begin()->second, 32);
  EXPECT_EQ(rows_.rbegin()->first, 21);
  EXPECT_EQ(rows_.rbegin()->second, 48);
  EXPECT_EQ(highlighted_, (std::vector<std::int32_t>{40, 41, 42, 41}));
}

TEST_F(RunScrollingListTest, PastTheLastRowTheWindowIsDrawnAgain) {
  // Entry 17 is on the last row, so one step down ends the inner loop and the window is drawn from
  // entry 10; 18 lands on row 5 + 8 = 13.
  ListScroll list(60, 16, 17);
  Keys({kDown, kEnter});
  RunScrollingList(fake_.door, list, View(true));
  EXPECT_EQ(drawings_, 2);
  EXPECT_EQ(rows_[5], 10);
  EXPECT_EQ(rows_[13], 18) << "the selection on the middle row";
  EXPECT_EQ(highlighted_, (std::vector<std::int32_t>{17, 18}));
}

TEST_F(RunScrollingListTest, RowsPastTheLastEntryAreDrawnToo) {
  // draw_row is called for entries beyond the count, so a list's callback must handle them.
  ListScroll list(60, 16, 60);
  Keys({kEnter});
  RunScrollingList(fake_.door, list, View(true));
  EXPECT_EQ(rows_.size(), 17u);
  EXPECT_EQ(rows_[5], 52);
  EXPECT_EQ(rows_[21], 68) << "entries 61 to 68 are the blank rows";
}

TEST_F(RunScrollingListTest, EscEndsOnlyWhereTheListAllowsIt) {
  ListScroll areas(5, 16, 3);
  Keys({kEsc});
  EXPECT_EQ(RunScrollingList(fake_.door, areas, View(true)), kKeyEsc);
  EXPECT_EQ(areas.sel, 3);

  ListScroll groups(5, 18, 3);
  // Where Esc does not end the list it goes on to Move, which ignores it; only Down has an effect,
  // from 3 to 4.
  Keys({kEsc, kDown, kEsc, kEnter});
  EXPECT_EQ(RunScrollingList(fake_.door, groups, View(false)), kKeyEnter);
  EXPECT_EQ(groups.sel, 4);
}

}  // namespace
}  // namespace kelvane
