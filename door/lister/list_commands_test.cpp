/*
 * Runs the list commands against a scripted caller and checks what they leave behind: rows and
 * colours of the local screen, the lister's state and the tag list. Board, configuration and help
 * text are set up before Show, which loads the area and draws its page. Keys known beforehand are
 * queued before the handler is called, because it reads them while it runs. Where the screen must
 * be seen in the middle of a command, an idle callback does the checks and then types the key that
 * lets the command go on. Columns count from 1, so column 15 is index 14 of a row's string.
 */
#include "door/lister/list_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "door/lister/list_screen.h"
#include "door/lister/menu_engine.h"
#include "door/lister/testing/lister_fixture.h"
#include "door/session/key_input.h"
#include "testsupport/scripted_caller.h"

namespace kelvane {
namespace {

using testing::File;
using testing::NumberedFiles;
using testsupport::ScriptedCaller;
using testsupport::TagSpec;

const std::string kUp(ScriptedCaller::Up());
const std::string kDown(ScriptedCaller::Down());

class ListCommandsTest : public testing::ListerFixture {
 protected:
  // The list screen of area 1 as the LIST mode shows it, with the list menu
  // loaded and `item` selected, as the menu has it when it runs a handler.
  void Show(std::uint8_t item = 2) {
    // The order matters: the page is drawn from the loaded listing, and DrawFrame clears the
    // screen, so it has to come before the status figures and the file rows.
    Start();
    LoadArea(door(), false, false);
    DrawFrame(door());
    ListCommandSetup(item);
  }
  void ListCommandSetup(std::uint8_t item) {
    // DrawPage starts at TopLine and leaves it behind the last line shown, so it must be 1 here
    // for the first page to appear.
    lister().TopLine = 1;
    DrawStatus(door(), StatusPart::kAll);
    DrawPage(door());
    lister().MenuItemCount = LoadMenuTable(door(), MenuTable::kList);
    lister().CurrentItem = item;
    lister().ValidKeys = std::string("\x1b\r\xC8\xC9\xCA\xCB") + "MFVBTAG?Q";
  }
  // Runs a handler with the keys typed; all of them must be read.
  void RunWith(void (*handler)(DoorSession&), const std::string& keys) {
    // The keys go in before the call because the handler waits for input and would have nobody to
    // type for it.
    fake->link.Type(keys);
    handler(door());
    EXPECT_FALSE(fake->link.HasInput()) << "keys left over";
  }
  // The 48 characters from column 30 on, which is the whole caption of the area bar from the first
  // bracket to "kb left", with the figures filled in.
  std::string TagFigures() { return LocalRow(1).substr(29, 48); }
};

// With no file to highlight, the loop hands back whatever key comes: X is not among ValidKeys and
// still ends up in MenuKey, in upper case.
TEST_F(ListCommandsTest, FlagOnAnEmptyPageWaitsForOneKeyAndReturnsIt) {
  AddArea({}, 1, "Empty", testsupport::AreaFilesOnDisk::kHeaderOnly);
  Show();
  ClearSent();
  RunWith(FlagCommand, "x");
  EXPECT_EQ(lister().MenuKey, 'X');
  EXPECT_TRUE(Agree());
}

// 10 files' worth of sums in small: one tag of 10 * 1024 bytes is 10 kb, which leaves 90 of the
// 100 kb allowed. The mark stands in column 15, right behind the 12 columns of the name.
TEST_F(ListCommandsTest, EnterTagsTheHighlightedFileAndMovesOn) {
  exit_info.download_limit = 100;
  AddArea(NumberedFiles(3, 10 * 1024));
  Show();
  RunWith(FlagCommand, "\r");
  EXPECT_EQ(lister().MenuKey, kKeyEnter);
  EXPECT_EQ(LocalRow(4).substr(14, 1), "!");
  EXPECT_EQ(LocalAttribute(15, 4), 0x0E);
  EXPECT_EQ(lister().SpotCursor, 2);
  EXPECT_EQ(TagFigures(), "[10   ] kb in [1  ] files tagged [90   ] kb left");
  EXPECT_EQ(LocalRow(2).substr(29, 9), "[0000:07]");  // 10240 bytes at 1440 cps
  EXPECT_TRUE(Agree());
  ASSERT_EQ(lister().Tags.size(), 1u);
  EXPECT_EQ(lister().Tags.Entry(0).TagName(), "FILE1.ZIP");
  EXPECT_EQ(lister().Tags.Entry(0).TagRecord(), 1);
  EXPECT_EQ(lister().Tags.Entry(0).TagArea(), 1);
}

// The files stand in rows 4, 5 and 6. A call ends after one Up, Down or Enter, and SpotCursor
// carries the position over to the next call.
TEST_F(ListCommandsTest, TheHighlightWrapsAroundThePage) {
  AddArea(NumberedFiles(3));
  Show();
  // Down twice to the last file; Enter tags it and the highlight wraps to the first.
  RunWith(FlagCommand, kDown);
  RunWith(FlagCommand, kDown);
  RunWith(FlagCommand, "\r");
  EXPECT_EQ(LocalRow(6).substr(14, 1), "!");
  EXPECT_EQ(lister().SpotCursor, 1);
  RunWith(FlagCommand, kUp);
  EXPECT_EQ(lister().SpotCursor, 3);
}

TEST_F(ListCommandsTest, TheHighlightIsDrawnInTheTagBarColoursAndTakenAway) {
  config.tagbar_fg = 14;
  config.tagbar_bg = 2;
  AddArea(NumberedFiles(3));
  Show();
  std::uint8_t during = 0;
  // The highlight exists only while the loop waits for a key, so its colour is caught from the
  // idle callback; Q then ends the loop, being no key of FLAG's own.
  fake->WhenIdle([&] {
    during = LocalAttribute(3, 5);
    fake->link.Type("q");
  });
  lister().SpotCursor = 2;
  FlagCommand(door());
  // Background times 16 plus foreground: 2 * 16 + 14 = 0x2E.
  EXPECT_EQ(during, 0x2E);
  EXPECT_EQ(LocalAttribute(3, 5), 0x07);
  EXPECT_EQ(lister().MenuKey, 'Q');
  EXPECT_TRUE(Agree());
}

TEST_F(ListCommandsTest, EnterOnATaggedFileTakesTheTagAway) {
  AddArea(NumberedFiles(2, 5 * 1024));
  Show();
  RunWith(FlagCommand, "\r");
  // Tagging moved the highlight on to file 2, so Up is needed to get back to file 1 before the
  // second Enter.
  RunWith(FlagCommand, kUp);
  RunWith(FlagCommand, "\r");
  EXPECT_EQ(LocalRow(4).substr(14, 1), " ");
  EXPECT_EQ(LocalAttribute(15, 4), 0x07);
  EXPECT_TRUE(lister().Tags.empty());
  EXPECT_EQ(TagFigures(), "[0    ] kb in [0  ] files tagged [2000 ] kb left");
  EXPECT_EQ(lister().SpotCursor, 2);
  EXPECT_TRUE(Agree());
}

// Tries both sides of the limit of 100 kb: 101 kb is refused, leaving the tags and the highlight
// as they were, and 100 kb is accepted with 0 left.
TEST_F(ListCommandsTest, AFileOverTheAllowanceIsRefusedWithTextTwo) {
  exit_info.download_limit = 100;
  AddArea({File("SMALL.ZIP", {"fits"}, 100 * 1024), File("BIG.ZIP", {"too big"}, 101 * 1024)});
  Show();
  lister().SpotCursor = 2;
  RunWith(FlagCommand, "\r");
  EXPECT_NE(Sent().find("Not enough allowance"), std::string::npos);
  EXPECT_TRUE(lister().Tags.empty());
  EXPECT_EQ(lister().SpotCursor, 2);
  EXPECT_EQ(LocalRow(3), "");
  // 100 kilobytes fit exactly.
  lister().SpotCursor = 1;
  RunWith(FlagCommand, "\r");
  EXPECT_EQ(lister().Tags.size(), 1u);
  EXPECT_EQ(TagFigures(), "[100  ] kb in [1  ] files tagged [0    ] kb left");
  EXPECT_TRUE(Agree());
}

// With a single file on the page, moving on wraps to the same file, so the second Enter meets it
// again.
TEST_F(ListCommandsTest, TheSameFileTaggedTwiceFromOneAreaCountsOnce) {
  AddArea(NumberedFiles(1, 3000));
  Show();
  RunWith(FlagCommand, "\r");
  ASSERT_EQ(lister().Tags.size(), 1u);
  // The second Enter finds it tagged and takes the tag away.
  RunWith(FlagCommand, "\r");
  EXPECT_TRUE(lister().Tags.empty());
}

// No key is typed: the command shows its text and the page's first row is still there afterwards.
TEST_F(ListCommandsTest, AnEmptyTagListShowsTextSix) {
  AddArea(NumberedFiles(2));
  Show(5);
  ClearSent();
  TagListCommand(door());
  EXPECT_NE(Sent().find("Nothing tagged"), std::string::npos);
  EXPECT_EQ(LocalRow(4).substr(0, 11), "  FILE1.ZIP");
}

TEST_F(ListCommandsTest, TheTagListShowsNameSizeAndDateNewestFirst) {
  // The tag file holds the oldest tag first and the screen turns the order round. The upper half
  // of 0x20650000 splits into year 16, month 3 and day 5, which is 05-03-1996.
  board.SetTagList({TagSpec{.name = "OLDEST.ZIP", .size = 123456789, .date = 0x20650000},
                    TagSpec{.name = "NEWEST.ARJ", .size = 99, .date = 0x2A210000}});
  AddArea(NumberedFiles(2));
  Show(5);
  fake->WhenIdle([&] {
    EXPECT_EQ(LocalRow(4), "  NEWEST.ARJ   99      01-01-2001");
    // The size field has eight columns, so 123456789 loses its last digit and touches the date.
    EXPECT_EQ(LocalRow(5), "  OLDEST.ZIP   1234567805-03-1996");
    EXPECT_EQ(LocalRow(22), "  Up/Down, D deletes, Enter returns");
    EXPECT_EQ(LocalAttribute(3, 22), 0x07);
    EXPECT_EQ(LocalAttribute(3, 4), 0x1F);  // the selected name in the tag bar colours
    EXPECT_EQ(LocalAttribute(16, 5), 0x08);
    EXPECT_TRUE(Agree());
    fake->link.Type("\r");
  });
  TagListCommand(door());
  EXPECT_EQ(lister().MenuKey, 0);
  // Back on the page.
  EXPECT_EQ(LocalRow(4).substr(0, 11), "  FILE1.ZIP");
  EXPECT_EQ(LocalRow(22), "  [end of area]");
  EXPECT_TRUE(Agree());
}

TEST_F(ListCommandsTest, DeletingTheOnlyTagReturnsToThePageWithoutItsMark) {
  AddArea(NumberedFiles(2));
  Show();
  RunWith(FlagCommand, "\r");
  ASSERT_EQ(LocalRow(4).substr(14, 1), "!");
  lister().CurrentItem = 5;
  // The single key D is enough: once the last tag is gone the command returns by itself, without
  // an Enter.
  RunWith(TagListCommand, "d");
  EXPECT_TRUE(lister().Tags.empty());
  EXPECT_EQ(LocalRow(4).substr(14, 1), " ");
  EXPECT_EQ(TagFigures(), "[0    ] kb in [0  ] files tagged [2000 ] kb left");
  EXPECT_TRUE(Agree());
}

TEST_F(ListCommandsTest, ALongTagListScrollsUnderItsHelpLineAndEveryTagCanBeRemoved) {
  // More tags than the screen's 50 of old: all of them reachable.
  std::vector<TagSpec> tags;
  for (int i = 1; i <= 60; ++i) tags.push_back(TagSpec{.name = "T" + std::to_string(i) + ".ZIP", .size = 10});
  board.SetTagList(tags);
  AddArea(NumberedFiles(1));
  Show(5);
  // The newest is the last record of the file: T60 at the top.
  std::string keys;
  // The selection starts on T60, so 59 steps down reach T1.
  for (int i = 0; i < 59; ++i) keys += kDown;
  fake->link.Type(keys);
  fake->WhenIdle([&] {
    // 17 rows (4 to 20) of the window hold entries; T1, the oldest, is selected at the bottom.
    EXPECT_EQ(LocalRow(20).substr(0, 8), "  T1.ZIP");
    // With T1 in row 20, the 16 rows above it lead up to T17 in row 4.
    EXPECT_EQ(LocalRow(4).substr(0, 9), "  T17.ZIP");
    EXPECT_EQ(LocalRow(21), "");
    EXPECT_EQ(LocalRow(22), "  Up/Down, D deletes, Enter returns");
    EXPECT_TRUE(Agree());
    fake->link.Type("d");
  });
  fake->WhenIdle([&] {
    // The list is shown again with the selection on the new last entry.
    EXPECT_EQ(LocalRow(20).substr(0, 8), "  T2.ZIP");
    EXPECT_EQ(LocalRow(22), "  Up/Down, D deletes, Enter returns");
    fake->link.Type("\r");
  });
  TagListCommand(door());
  // Entry counts from 0 with the newest first, so the last of 59 tags is entry 58.
  ASSERT_EQ(lister().Tags.size(), 59u);
  EXPECT_EQ(lister().Tags.Entry(58).TagName(), "T2.ZIP");
  EXPECT_EQ(lister().Tags.Entry(0).TagName(), "T60.ZIP");
}

// The tag belongs to area 7 while the empty area 1 is listed. No page can be drawn over the tag
// list here, so its rows and help line have to be blanked separately.
TEST_F(ListCommandsTest, TheTagListOverAnEmptyAreaLeavesAnEmptyWindow) {
  board.SetTagList({TagSpec{.name = "ELSE.ZIP", .area = 7, .size = 10}});
  AddArea({}, 1, "Empty", testsupport::AreaFilesOnDisk::kHeaderOnly);
  Show(5);
  RunWith(TagListCommand, "\r");
  for (int row = 4; row <= 22; ++row) EXPECT_EQ(LocalRow(row), "") << row;
  EXPECT_TRUE(Agree());
}

class HelpTest : public ListCommandsTest {
 protected:
  void ShowHelp(const std::string& nfo) {
    help_file = nfo;
    AddArea(NumberedFiles(2));
    Show(8);
  }
};

TEST_F(HelpTest, TildesSwitchTheHighlightAndTwoMakeOne) {
  // Line one tests the doubled tilde, which prints one and leaves the colour alone; in line two
  // the highlight covers columns 3 to 9, and the tildes themselves take no column.
  ShowHelp("Costs 50~~ off\r\n~Tagging~ is easy\r\n");
  fake->WhenIdle([&] {
    EXPECT_EQ(LocalRow(4), "  Costs 50~ off");
    EXPECT_EQ(LocalRow(5), "  Tagging is easy");
    EXPECT_EQ(LocalAttribute(3, 4), 0x03);
    EXPECT_EQ(LocalAttribute(3, 5), 0x0B);
    EXPECT_EQ(LocalAttribute(9, 5), 0x0B);
    EXPECT_EQ(LocalAttribute(11, 5), 0x03);
    EXPECT_EQ(LocalRow(6), "");
    EXPECT_TRUE(Agree());
    fake->link.Type("x");
  });
  HelpCommand(door());
  EXPECT_EQ(LocalRow(4).substr(0, 11), "  FILE1.ZIP");
  EXPECT_FALSE(fake->link.HasInput());
}

TEST_F(HelpTest, AHelpTextLongerThanTheWindowPausesAfterEachWindowful) {
  std::string nfo;
  for (int i = 1; i <= 45; ++i) nfo += "Help line " + std::to_string(i) + "\r\n";
  ShowHelp(nfo);
  std::vector<std::string> tops;
  for (int page = 0; page < 3; ++page) {
    fake->WhenIdle([&] {
      tops.push_back(LocalRow(4));
      EXPECT_TRUE(Agree());
      fake->link.Type(" ");
    });
  }
  HelpCommand(door());
  EXPECT_EQ(tops, (std::vector<std::string>{"  Help line 1", "  Help line 20", "  Help line 39"}));
}

TEST_F(HelpTest, APageBreakWaitsClearsAndGoesOnAtTheTop) {
  ShowHelp("First page\r\n\x01Second page\r\nmore\r\n");
  std::vector<std::string> seen;
  for (int page = 0; page < 2; ++page) {
    fake->WhenIdle([&] {
      seen.push_back(LocalRow(4) + "|" + LocalRow(5));
      fake->link.Type(" ");
    });
  }
  HelpCommand(door());
  EXPECT_EQ(seen, (std::vector<std::string>{"  First page|", "  Second page|  more"}));
}

// Text starts in column 3 and ends in column 77, which makes 75 characters. The "~" before the
// second line is not counted.
TEST_F(HelpTest, NothingIsWrittenFromColumn78On) {
  ShowHelp(std::string(100, 'h') + "\r\n~" + std::string(100, 'i') + "\r\n");
  fake->WhenIdle([&] {
    EXPECT_EQ(LocalRow(4), "  " + std::string(75, 'h'));
    EXPECT_EQ(LocalRow(5), "  " + std::string(75, 'i'));
    fake->link.Type(" ");
  });
  HelpCommand(door());
}

TEST_F(HelpTest, AMissingHelpFileShowsTextFiveAndLeavesThePage) {
  AddArea(NumberedFiles(2));
  Show(8);
  const std::string page = LocalRow(4);
  ClearSent();
  HelpCommand(door());
  EXPECT_NE(Sent().find("No help here"), std::string::npos);
  EXPECT_EQ(LocalRow(4), page);
}

TEST(DateText, DayMonthAndFourDigitYear) {
  struct Case {
    std::uint32_t packed;
    const char* text;
  };
  // The time in the lower 16 bits, 0x6000 here, must not change the date. Fields are printed as
  // they stand, without a range check: zero gives day and month 00, and month 15 stays 15. Year
  // 127 is the largest the 7 bits hold, 1980 + 127 = 2107.
  for (const Case c : {Case{(16u << 25 | 3u << 21 | 5u << 16) + 0x6000, "05-03-1996"}, Case{0, "00-00-1980"},
                       Case{(127u << 25 | 12u << 21 | 31u << 16), "31-12-2107"},
                       Case{(44u << 25 | 15u << 21 | 1u << 16), "01-15-2024"}}) {
    EXPECT_EQ(DateText(c.packed), c.text);
  }
}

}  // namespace
}  // namespace kelvane
