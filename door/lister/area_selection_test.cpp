#include "door/lister/area_selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/lister/group_selection.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_wiring.h"
#include "door/lister/menu_engine.h"
#include "door/lister/testing/lister_fixture.h"
#include "door/session/key_input.h"
#include "testsupport/scripted_caller.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::EndCode;
using testing::File;
using testing::Trimmed;
using testsupport::AreaFilesOnDisk;
using testsupport::ScriptedCaller;

const std::string kUp(ScriptedCaller::Up());
const std::string kDown(ScriptedCaller::Down());
const std::string kEnter = "\r";
// ESC from the caller's line and the next byte, which is dropped.
const std::string kEsc = "\x1bx";

// The attributes of a normal and a highlighted row with the fixture's
// configuration (FileNameColor 7, TagbarFg 15 on TagbarBg 1).
constexpr std::uint8_t kNormal = 7;
constexpr std::uint8_t kHighlight = 15 + 16 * 1;

class AreaSelectionTest : public testing::ListerFixture {
 protected:
  // Areas `first` to `first` + count - 1 of `group`, named "Area n", each
  // with one file AREAn.ZIP of n kilobytes.
  void AddAreas(std::uint16_t first, int count, std::uint16_t group = 1) {
    for (int i = 0; i < count; ++i) {
      const auto number = static_cast<std::uint16_t>(first + i);
      testsupport::AreaSpec area;
      area.number = number;
      area.name = "Area " + std::to_string(number);
      area.group = group;
      const std::string name = "AREA" + std::to_string(number) + ".ZIP";
      board.AddArea(area, {File(name, {"The file of area " + std::to_string(number)}, number * 1024)});
    }
  }
  void AddGroup(std::uint16_t number, std::string name, std::uint16_t security = 0) {
    testsupport::GroupSpec group;
    group.number = number;
    group.name = std::move(name);
    group.security = security;
    board.AddGroup(group);
  }

  // The list screen of the caller's current area, as the LIST mode shows it,
  // with the area selection wired in and the year fixed.
  void Show() {
    Start();
    WireAreaSelection(door());
    door().State<AreaSelectionState>().current_year = [this] { return year; };
    LoadArea(door(), false, false);
    DrawFrame(door());
    lister().TopLine = 1;
    DrawStatus(door(), StatusPart::kAll);
    DrawPage(door());
    lister().MenuItemCount = LoadMenuTable(door(), MenuTable::kList);
    ClearSent();
  }

  // At the door's next wait for a key: `look` at the screen, then the caller
  // types `key`.
  void AtNextKey(std::function<void()> look, std::string key) {
    fake->WhenIdle([this, look, key] {
      if (look) look();
      fake->link.Type(key);
    });
  }
  void Keys(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) AtNextKey(nullptr, key);
  }
  void ExpectAllKeysRead() {
    EXPECT_EQ(fake->idle_actions_left(), 0u);
    EXPECT_FALSE(fake->link.HasInput());
  }

  // The area name shown on row `row` of the area list ("" for none).
  std::string AreaOnRow(int row) {
    const std::string text = door().screen.RowText(row).substr(11, 35);
    return Trimmed(text);
  }
  std::string GroupOnRow(int row) { return Trimmed(door().screen.RowText(row).substr(20, 35)); }
  std::vector<std::string> Window() {
    std::vector<std::string> rows;
    for (int row = 4; row <= 23; ++row) rows.push_back(LocalRow(row));
    return rows;
  }

  std::int32_t year = 2025;
};

TEST_F(AreaSelectionTest, SeventeenAreaRowsInTheDefaultWindow) {
  AddAreas(1, 30);
  AddArea({}, 31, "Area 31", AreaFilesOnDisk::kTextOnly);
  Show();
  std::vector<std::string> rows;
  AtNextKey(
      [&] {
        for (int row = 4; row <= 23; ++row) rows.push_back(LocalRow(row));
      },
      kEnter);
  AreaCommand(door());
  ExpectAllKeysRead();
  EXPECT_EQ(rows[0], "") << "row 4 stays empty";
  EXPECT_EQ(rows[1], "           Area 1                               1      kb");
  EXPECT_EQ(rows[17], "           Area 17                              17     kb") << "row 21";
  EXPECT_EQ(rows[18], "") << "row 22";
  EXPECT_EQ(rows[19], "") << "row 23";
}

TEST_F(AreaSelectionTest, NineteenGroupRowsInTheDefaultWindow) {
  for (std::uint16_t n = 1; n <= 25; ++n) AddGroup(n, "Group " + std::to_string(n));
  AddAreas(1, 2);
  Show();
  std::vector<std::string> rows;
  AtNextKey(
      [&] {
        for (int row = 4; row <= 24; ++row) rows.push_back(GroupOnRow(row));
      },
      kEnter);
  Keys({kEnter});
  GroupCommand(door());
  ExpectAllKeysRead();
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], "Group 1");
  EXPECT_EQ(rows[19], "Group 19") << "row 23";
  EXPECT_EQ(LocalRow(23), "") << "the group row below the listing window is blanked when the list ends";
  EXPECT_EQ(rows[20].substr(0, 5), "") << "row 24 untouched";
  EXPECT_TRUE(Agree());
}

TEST_F(AreaSelectionTest, TheCurrentAreaOpensHighlightedAndInView) {
  AddAreas(1, 60);
  exit_info.file_area = 40;
  Show();
  std::vector<std::string> rows;
  std::uint8_t name_attribute = 0;
  std::uint8_t size_attribute = 0;
  AtNextKey(
      [&] {
        for (int row = 5; row <= 21; ++row) rows.push_back(AreaOnRow(row));
        name_attribute = LocalAttribute(12, 13);
        size_attribute = LocalAttribute(49, 13);
      },
      kEnter);
  AreaCommand(door());
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_EQ(rows.front(), "Area 32");
  EXPECT_EQ(rows[8], "Area 40");
  EXPECT_EQ(rows.back(), "Area 48");
  EXPECT_EQ(name_attribute, kHighlight);
  EXPECT_EQ(size_attribute, kNormal) << "only the name part is highlighted";
  EXPECT_EQ(door().current_area, 40);
}

TEST_F(AreaSelectionTest, MovingPastTheLastRowCentresTheSelection) {
  AddAreas(1, 60);
  Show();
  for (int i = 0; i < 17; ++i) Keys({kDown});
  std::string top_row;
  std::string middle_row;
  std::uint8_t middle_attribute = 0;
  AtNextKey(
      [&] {
        top_row = AreaOnRow(5);
        middle_row = AreaOnRow(13);
        middle_attribute = LocalAttribute(12, 13);
      },
      kUp);
  // Back up past the top of the window: 17 is shown on the middle row again.
  for (int i = 0; i < 8; ++i) Keys({kUp});
  std::string after_up;
  AtNextKey([&] { after_up = AreaOnRow(5); }, kEnter);
  AreaCommand(door());
  ExpectAllKeysRead();
  EXPECT_EQ(top_row, "Area 10");
  EXPECT_EQ(middle_row, "Area 18");
  EXPECT_EQ(middle_attribute, kHighlight);
  EXPECT_EQ(after_up, "Area 1") << "9 - 8 is the first entry";
  EXPECT_EQ(door().current_area, 9);
}

TEST_F(AreaSelectionTest, ScrollingToTheLastEntryLeavesBlankRowsBelowIt) {
  AddAreas(1, 60);
  Show();
  // Each step past the window's last row brings the selection to its middle
  // row: windows from 10, 19, 28, 37 and 46, which holds 60.
  for (int i = 0; i < 59; ++i) Keys({kDown});
  std::vector<std::string> rows;
  AtNextKey(
      [&] {
        for (int row = 5; row <= 21; ++row) rows.push_back(AreaOnRow(row));
      },
      kDown);  // past the last entry: nothing moves
  std::string still;
  AtNextKey([&] { still = AreaOnRow(19); }, kEnter);
  AreaCommand(door());
  ASSERT_EQ(rows.size(), 17u);
  EXPECT_EQ(rows[0], "Area 46");
  EXPECT_EQ(rows[14], "Area 60");
  EXPECT_EQ(rows[15], "") << "rows past the last entry are blank";
  EXPECT_EQ(rows[16], "");
  EXPECT_EQ(still, "Area 60");
  EXPECT_EQ(LocalAttribute(12, 19), kNormal) << "the list is gone";
  EXPECT_EQ(door().current_area, 60);
}

TEST_F(AreaSelectionTest, EnterMakesTheAreaCurrentAndShowsItsFirstPage) {
  AddAreas(1, 3);
  exit_info.file_area = 1;
  Show();
  lister().TopLine = 5;  // somewhere in the old listing
  Keys({kDown, kDown, kEnter});
  AreaCommand(door());
  ExpectAllKeysRead();
  EXPECT_EQ(door().current_area, 3);
  EXPECT_EQ(door().exit_info.FileArea(), 3);
  EXPECT_EQ(door().exit_info.FileGroup(), 1) << "the group is not changed by the area list";
  EXPECT_EQ(lister().Area.AreaName(), "Area 3");
  EXPECT_EQ(LocalRow(1).substr(3, 6), "Area 3") << "the new name on the status bar";
  EXPECT_EQ(LocalRow(4).substr(2, 9), "AREA3.ZIP");
  EXPECT_EQ(lister().MenuKey, 0);
  EXPECT_TRUE(Agree());
}

TEST_F(AreaSelectionTest, EscReturnsToThePageShownBefore) {
  AddArea(testing::NumberedFiles(30), 1, "Big area");
  AddAreas(2, 3);
  Show();
  DrawPage(door());  // the second page is on screen
  const std::vector<std::string> before = Window();
  const std::uint16_t top_line = lister().TopLine;
  Keys({kDown, kDown, kEsc});
  AreaCommand(door());
  ExpectAllKeysRead();
  EXPECT_EQ(Window(), before);
  EXPECT_EQ(lister().TopLine, top_line);
  EXPECT_EQ(door().current_area, 1);
  EXPECT_EQ(door().exit_info.FileArea(), 1);
  EXPECT_EQ(lister().Area.AreaName(), "Big area");
  EXPECT_TRUE(Agree());
}

// A caller's Esc key is ESC alone: the list ends without waiting for a
// further key.
TEST_F(AreaSelectionTest, ALoneEscFromTheCallerLeavesTheListAtOnce) {
  AddAreas(1, 3);
  Show();
  Keys({kDown, "\x1b"});
  EXPECT_EQ(EndCode([&] { AreaCommand(door()); }), std::nullopt);
  ExpectAllKeysRead();
  EXPECT_EQ(door().current_area, 1);
  EXPECT_TRUE(Agree());
}

TEST_F(AreaSelectionTest, AnAreaWithoutItsHeaderFileIsListedWithSizeZero) {
  AddAreas(1, 1);
  AddArea({File("LOST.ZIP", {"Gone"}, 50000)}, 2, "No headers", AreaFilesOnDisk::kTextOnly);
  Show();
  std::string row;
  AtNextKey([&] { row = LocalRow(6); }, kEsc);
  AreaCommand(door());
  EXPECT_EQ(row, "           No headers                           0      kb");
}

TEST_F(AreaSelectionTest, AnEmptyListShowsItsTextAndBringsThePageBack) {
  // Nothing is open to a caller of security 10.
  for (std::uint16_t number = 1; number <= 3; ++number) {
    testsupport::AreaSpec area;
    area.number = number;
    area.name = "Closed " + std::to_string(number);
    area.list_security = 11;
    board.AddArea(area, testing::NumberedFiles(5));
  }
  AddGroup(1, "Closed group", 11);
  exit_info.security_level = 10;
  Show();
  const std::vector<std::string> before = Window();
  AreaCommand(door());
  EXPECT_NE(Sent().find("No areas"), std::string::npos);
  EXPECT_EQ(Window(), before);
  EXPECT_EQ(door().current_area, 1);
  EXPECT_TRUE(Agree());

  ClearSent();
  GroupCommand(door());
  EXPECT_NE(Sent().find("No groups"), std::string::npos);
  EXPECT_EQ(Window(), before);
  EXPECT_EQ(door().exit_info.FileGroup(), 1);
  EXPECT_TRUE(Agree());
}

TEST_F(AreaSelectionTest, FilesRaOrFgroupsRaThatCannotBeOpenedEndTheDoorWithTheDosError) {
  AddAreas(1, 2);
  AddGroup(1, "General");
  Show();
  fs::remove(root() / "RA" / "FGROUPS.RA");
  EXPECT_EQ(EndCode([&] { GroupCommand(door()); }), 2);
  fs::remove(root() / "RA" / "FILES.RA");
  EXPECT_EQ(EndCode([&] { AreaCommand(door()); }), 2);
}

TEST_F(AreaSelectionTest, AChosenGroupLeadsIntoItsAreas) {
  AddGroup(1, "General");
  AddGroup(2, "AB");
  AddGroup(3, "Games");
  AddAreas(1, 2, 1);
  AddAreas(3, 2, 3);
  testsupport::AreaSpec shared;
  shared.number = 5;
  shared.name = "Shared with games";
  shared.group = 9;
  shared.alt_groups = {0, 3, 0};
  board.AddArea(shared, {File("SHARED.ZIP", {"Both"})});
  Show();
  std::vector<std::string> groups;
  std::vector<std::string> areas;
  // Esc does nothing in the group list.
  AtNextKey(
      [&] {
        for (int row = 5; row <= 7; ++row) groups.push_back(GroupOnRow(row));
      },
      kEsc);
  Keys({kDown, kEnter});
  AtNextKey(
      [&] {
        for (int row = 5; row <= 8; ++row) areas.push_back(AreaOnRow(row));
      },
      kDown);
  Keys({kDown, kEnter});
  GroupCommand(door());
  ExpectAllKeysRead();
  EXPECT_EQ(groups, (std::vector<std::string>{"General", "Games", ""}));
  EXPECT_EQ(areas, (std::vector<std::string>{"Area 3", "Area 4", "Shared with games", ""}));
  EXPECT_EQ(door().exit_info.FileGroup(), 3);
  EXPECT_EQ(door().exit_info.FileArea(), 5);
  EXPECT_EQ(door().current_area, 5);
  EXPECT_EQ(LocalRow(4).substr(2, 10), "SHARED.ZIP");
  EXPECT_TRUE(Agree());
}

// Control bytes in the names of a damaged or hostile FILES.RA and FGROUPS.RA
// are blanks on both screens: the caller's frame stays what the sysop sees.
TEST_F(AreaSelectionTest, ControlBytesInNamesAreBlanksOnBothScreens) {
  AddGroup(1, "Games\x1b[2J\r\n");
  testsupport::AreaSpec area;
  area.number = 1;
  area.name = "Arcade\x7f\x1b[1;1H\x08\x07";
  area.group = 1;
  board.AddArea(area, {File("PACMAN.ZIP", {"Pac"})});
  Show();
  std::string group_row;
  std::string area_row;
  bool groups_agree = false;
  bool areas_agree = false;
  AtNextKey(
      [&] {
        group_row = GroupOnRow(5);
        groups_agree = Agree();
      },
      kEnter);
  AtNextKey(
      [&] {
        area_row = AreaOnRow(5);
        areas_agree = Agree();
      },
      kEnter);
  GroupCommand(door());
  ExpectAllKeysRead();
  EXPECT_EQ(group_row, "Games [2J");
  EXPECT_EQ(area_row, "Arcade  [1;1H");
  EXPECT_TRUE(groups_agree);
  EXPECT_TRUE(areas_agree);
  EXPECT_EQ(fake->link.Sent().find("\x1b[2J\r"), std::string::npos);
}

TEST_F(AreaSelectionTest, EscInTheAreaListKeepsTheNewGroupAndTheOldArea) {
  AddGroup(1, "General");
  AddGroup(2, "Games");
  AddAreas(1, 2, 1);
  AddAreas(3, 2, 2);
  Show();
  const std::vector<std::string> before = Window();
  Keys({kDown, kEnter, kEsc});
  GroupCommand(door());
  ExpectAllKeysRead();
  EXPECT_EQ(door().exit_info.FileGroup(), 2);
  EXPECT_EQ(door().exit_info.FileArea(), 1);
  EXPECT_EQ(door().current_area, 1);
  EXPECT_EQ(Window(), before);
}

TEST_F(AreaSelectionTest, TheAgeTestUsesTheYearOfTheSystemDate) {
  AddAreas(1, 1);
  testsupport::AreaSpec adults;
  adults.number = 2;
  adults.name = "Adults only";
  adults.minimum_age = 18;
  board.AddArea(adults, {File("X.ZIP", {"x"})});
  exit_info.birth_date = "01-01-10";
  Show();
  std::string second;
  AtNextKey([&] { second = AreaOnRow(6); }, kEnter);
  AreaCommand(door());
  EXPECT_EQ(second, "") << "15 in 2025";
  year = 2028;
  AtNextKey([&] { second = AreaOnRow(6); }, kEnter);
  AreaCommand(door());
  EXPECT_EQ(second, "Adults only") << "18 in 2028";
}

// The menu runs AREA and GROUP through the bound actions. The Enter that
// chose a group is used up: when the group has no area, the message is shown,
// the page comes back and the menu waits for the next key (it does not take
// that Enter for its own and run GROUP again).
TEST_F(AreaSelectionTest, FromTheMenu) {
  AddGroup(1, "General");
  AddGroup(2, "Empty group");
  AddAreas(1, 2);
  Show();
  fake->WhenIdle([&] { fake->link.Type("a"); });
  Keys({kDown, kEnter});  // area 2
  fake->WhenIdle([&] { fake->link.Type("g"); });
  Keys({kDown, kEnter});  // group 2, which has no area
  // The message line waits and takes keys too: type Q only once the page
  // is back.
  std::function<void()> quit_when_page_is_back = [&] {
    if (LocalRow(4).find("AREA2.ZIP") != std::string::npos) {
      fake->link.Type("q");
    } else {
      fake->WhenIdle(quit_when_page_is_back);
    }
  };
  fake->WhenIdle(quit_when_page_is_back);
  EXPECT_EQ(EndCode([&] { ListCommand(door()); }), std::nullopt);
  ExpectAllKeysRead();
  EXPECT_EQ(door().exit_info.FileArea(), 2);
  EXPECT_EQ(door().exit_info.FileGroup(), 2);
  EXPECT_NE(Sent().find("No areas"), std::string::npos);
  EXPECT_TRUE(Agree());
}

class AreaSelectionStartModeTest : public AreaSelectionTest {};

TEST_F(AreaSelectionStartModeTest, AreaModeListsTheChosenArea) {
  AddAreas(1, 3);
  Show();
  Keys({kDown, kEnter, "q"});
  door().stages.modes[static_cast<std::size_t>(RunMode::kArea)](door());
  ExpectAllKeysRead();
  EXPECT_EQ(door().exit_info.FileArea(), 2);
  EXPECT_EQ(LocalRow(1).substr(3, 6), "Area 2");
  EXPECT_EQ(LocalRow(4).substr(2, 9), "AREA2.ZIP");
  EXPECT_TRUE(Agree());
}

TEST_F(AreaSelectionStartModeTest, GroupModeListsTheChosenGroupsArea) {
  AddGroup(1, "General");
  AddGroup(2, "Games");
  AddAreas(1, 2, 1);
  AddAreas(3, 2, 2);
  Show();
  Keys({kDown, kEnter, kDown, kEnter, "q"});
  door().stages.modes[static_cast<std::size_t>(RunMode::kGroup)](door());
  ExpectAllKeysRead();
  EXPECT_EQ(door().exit_info.FileGroup(), 2);
  EXPECT_EQ(door().exit_info.FileArea(), 4);
  EXPECT_EQ(LocalRow(4).substr(2, 9), "AREA4.ZIP");
  EXPECT_TRUE(Agree());
}

// "-.-" in the current directory when a list ends.
class AreaSelectionMenuStateTest : public AreaSelectionTest {
 protected:
  void SetUp() override {
    saved_dir_ = fs::current_path();
    fs::create_directories(root() / "CWD");
    fs::current_path(root() / "CWD");
  }
  void TearDown() override { fs::current_path(saved_dir_); }
  fs::path saved_dir_;
};

TEST_F(AreaSelectionMenuStateTest, TheMenuStateFileIsReadWhenTheAreaListEnds) {
  AddAreas(1, 2);
  Show();
  // The list menu with GROUP selected, as another program might leave it.
  testsupport::Bytes state;
  for (const MenuItem& item : MenuTableItems(MenuTable::kList))
    state.insert(state.end(), item.bytes.begin(), item.bytes.end());
  state.resize(250, 0);
  state.push_back(7);
  testsupport::WriteHostFile(root() / "CWD" / "-.-", state);
  lister().MenuItemCount = 9;
  Keys({kEsc});
  AreaCommand(door());
  EXPECT_FALSE(fs::exists(root() / "CWD" / "-.-"));
  EXPECT_EQ(lister().CurrentItem, 7);
}

}  // namespace
}  // namespace kelvane
