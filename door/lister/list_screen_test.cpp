/*
 * Builds a small board for each test, runs the list screen over it and checks the cells on the
 * local screen, the bytes sent to the caller and the lister's own state. Configuration, limits and
 * areas are set up before Start. After that come LoadArea, TopLine = 1 and DrawPage, which Show
 * runs together with the frame. A further DrawPage plays the part of MORE, because the call before
 * it left TopLine on the next page. The last tests turn to the logo panel, its place in the window
 * and its picture data.
 */
#include "door/lister/list_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "door/lister/logo.h"
#include "door/lister/testing/lister_fixture.h"
#include "door/session/door_end.h"
#include "door/session/terminal_output.h"

namespace kelvane {
namespace {

using testing::EndCode;
using testing::File;
using testing::NumberedFiles;
using testing::Trimmed;
using testsupport::FileSpec;

// The text of a file entry row as the layout puts it.
std::string EntryRow(const std::string& name, bool tagged, const std::string& size, const std::string& count,
                     const std::string& text) {
  // With a count of three digits the parts before the text fill 2 + 12 + 1 + 8 + 6 = 29 columns,
  // so the text starts in column 30. A longer count pushes it right. Trimming the result lets it
  // equal a trimmed window row.
  return Trimmed("  " + PadRight(name, 12) + (tagged ? "!" : " ") + PadRight(size, 8) + "[" + count + "] " + text);
}
// The result is not trimmed, so the text passed in must not be empty or end in blanks if it is to
// match a row from Window.
std::string DescriptionRow(const std::string& text) {
  return std::string(29, ' ') + text;
}

class ListScreenTest : public testing::ListerFixture {
 protected:
  // Loads area 1 and draws the frame and the first page.
  void Show() {
    Start();
    LoadArea(door(), false, false);
    DrawFrame(door());
    // Listing lines count from 1. DrawPage moves TopLine on, so after Show it holds the first line
    // of the second page, or LineCount + 1 when one page was enough.
    lister().TopLine = 1;
    DrawPage(door());
  }
  // The rows of the listing window, trimmed.
  std::vector<std::string> Window() {
    std::vector<std::string> rows;
    // Nineteen rows, so index i is screen row 4 + i and index 18 is row 22, where the end of area
    // line appears.
    for (int row = 4; row <= 22; ++row) rows.push_back(LocalRow(row));
    return rows;
  }
};

TEST_F(ListScreenTest, TheFrameAndItsCaptions) {
  Start();
  DrawFrame(door());
  // The bar is 80 columns wide: a blank, the left side character in column 2, 76 blanks, the right
  // one in column 79 and a blank.
  const std::string bar = " \xDE" + std::string(76, ' ') + "\xDD ";
  EXPECT_EQ(door().screen.RowText(24), bar);
  // The brackets open in columns 30, 44 and 63, so the figures start in columns 31, 45 and 64,
  // where the status test reads its colours.
  EXPECT_EQ(LocalRow(1), " \xDE" + std::string(27, ' ') + "[     ] kb in [   ] files tagged [     ] kb left \xDD");
  EXPECT_EQ(LocalRow(2), " \xDE Time needed for transfer  [       ] minutes" + std::string(32, ' ') + "\xDD");
  // LocalAttribute takes the column first and the row second. The low four bits of the value are
  // the foreground and the bits above them the background, so 0x19 is colour 9 on colour 1.
  EXPECT_EQ(LocalAttribute(2, 1), 0x09);   // side character in SideCharsColor on black
  EXPECT_EQ(LocalAttribute(3, 1), 0x19);   // the bar in SideCharsColor on StatusBackColor
  EXPECT_EQ(LocalAttribute(30, 1), 0x17);  // captions in StatusTextColor
  EXPECT_EQ(LocalAttribute(79, 24), 0x09);
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, TheSearchMarksFollowTheMinutesCaption) {
  Start();
  lister().Filters.SearchDate = 1;
  // One blank is still a keyword that is not empty, so its mark has to appear.
  lister().Filters.SearchKeyword = " ";
  DrawFrame(door());
  EXPECT_EQ(LocalRow(2).substr(29, 36), "[       ] minutes, newfiles, keyword");
  // The keyword mark must now follow the minutes caption directly, and nothing of the longer line
  // may be left behind.
  lister().Filters.SearchDate = 0;
  DrawFrame(door());
  EXPECT_EQ(LocalRow(2).substr(29, 26), "[       ] minutes, keyword");
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, StatusFiguresAreWhiteWhateverTheHighlightColour) {
  config.status_high_color = 12;
  exit_info.download_limit = 300;
  exit_info.baud_rate = 9600;
  AddArea({File("A.ZIP", {"a"}, 150 * 1024)}, 1, "An area name longer than 25 chars");
  Show();
  // Tagging alone draws nothing, so the figures change on the screen with the DrawStatus call that
  // follows.
  lister().Tags.AddNewest(MakeTagEntry(ListingOf(door()).Header(1), 1));
  DrawStatus(door(), StatusPart::kAll);
  // The name field holds 25 characters, columns 4 to 28, and cuts a longer name so that it cannot
  // run into the bracket in column 30.
  EXPECT_EQ(LocalRow(1).substr(3, 25), "An area name longer than ");
  EXPECT_EQ(LocalRow(1).substr(29, 48), "[150  ] kb in [1  ] files tagged [150  ] kb left");
  // At ten bits a byte, 9600 baud carries 960 bytes a second: 150 * 1024 = 153600 bytes take 160
  // seconds, which is 2:40.
  EXPECT_EQ(LocalRow(2).substr(29, 17), "[0002:40] minutes");
  // 0x1F is colour 15 on background 1. Had the configured highlight colour 12 been used, this
  // would be 0x1C.
  EXPECT_EQ(LocalAttribute(31, 1), 0x1F);
  EXPECT_EQ(LocalAttribute(45, 1), 0x1F);
  EXPECT_EQ(LocalAttribute(64, 1), 0x1F);
  EXPECT_EQ(LocalAttribute(31, 2), 0x1F);
  EXPECT_EQ(LocalAttribute(4, 1), 0x17);
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, FileEntryAndDescriptionRows) {
  // Nine digits do not fit the size field of eight, so the row shows the first eight, 12345678,
  // and the count stays in its column.
  FileSpec big = File("BIG.ARJ", {"A file of 123456789 bytes"}, 123456789, 5);
  FileSpec twelve = File("TWELVECH.ZIP", {"Twelve characters", "and a second line"}, 1, 1234);
  FileSpec damaged = File("DAMAGED.ZIP", {"Negative size"}, -5, 65535);
  FileSpec long_line = File("LONG.TXT", {std::string(60, 'x') + "END"});
  AddArea({big, twelve, damaged, long_line});
  Show();
  EXPECT_EQ(Window()[0], EntryRow("BIG.ARJ", false, "12345678", "005", "A file of 123456789 bytes"));
  EXPECT_EQ(Window()[1], EntryRow("TWELVECH.ZIP", false, "1", "1234", "Twelve characters"));
  EXPECT_EQ(Window()[2], DescriptionRow("and a second line"));
  EXPECT_EQ(Window()[3], EntryRow("DAMAGED.ZIP", false, "-5", "65535", "Negative size"));
  // Cut at column 78: 49 characters from column 30.
  EXPECT_EQ(Window()[4], EntryRow("LONG.TXT", false, "1000", "000", std::string(49, 'x')));
  // The four files have 1 + 2 + 1 + 1 = 5 lines, so the sixth row is the first blank one.
  EXPECT_EQ(Window()[5], "");
  EXPECT_EQ(LocalRow(22), "  [end of area]");

  // Colours of the fields, on black.
  EXPECT_EQ(LocalAttribute(3, 4), 0x07);
  EXPECT_EQ(LocalAttribute(16, 4), 0x08);
  EXPECT_EQ(LocalAttribute(24, 4), 0x0B);
  EXPECT_EQ(LocalAttribute(30, 4), 0x07);
  EXPECT_EQ(LocalAttribute(3, 22), 0x07);
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, TheBytesOfARowAreExactlyPrescribed) {
  // Colour numbers have blue as bit 0 and red as bit 2, while ANSI codes have them the other way
  // round, and 8 adds the bold 1. So 14 (8 + 6) is sent as 1;33, 11 (8 + 3) as 1;36 and 6 as 0;33.
  config.file_name_color = 2;
  config.tag_char_color = 14;
  config.file_size_color = 8;
  config.download_count_color = 11;
  config.description_color = 6;
  AddArea({File("ONE.ZIP", {"First", "Second"}, 2048, 7)});
  Show();
  const std::string sent = Sent();
  // An entry row writes over everything from column 3 to the end of its text, so ESC [K comes last
  // and clears what an older, longer text left.
  const std::string entry =
      "\x1b[0;32;40m\x1b[4;3HONE.ZIP     \x1b[1;33;40m \x1b[1;30;40m2048    \x1b[1;36;40m[007] "
      "\x1b[0;33;40mFirst\x1b[K";
  // A description row writes nothing into columns 3 to 29, so it has to erase first and then jump
  // to column 30.
  const std::string description = "\x1b[5;3H\x1b[K\x1b[27C\x1b[0;33;40mSecond";
  EXPECT_NE(sent.find(entry + description), std::string::npos) << sent;
  // The rest of the window is blanked a row at a time with ESC [K.
  EXPECT_NE(sent.find("\x1b[0;37;40m\x1b[6;3H\x1b[K\x1b[7;3H\x1b[K"), std::string::npos);
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, TheTagMarkShowsTaggedFiles) {
  AddArea({File("A.ZIP", {"a"}), File("B.ZIP", {"b"})});
  Start();
  LoadArea(door(), false, false);
  lister().Tags.AddNewest(MakeTagEntry(ListingOf(door()).Header(2), 1));
  lister().TopLine = 1;
  DrawPage(door());
  EXPECT_EQ(Window()[0], EntryRow("A.ZIP", false, "1000", "000", "a"));
  EXPECT_EQ(Window()[1], EntryRow("B.ZIP", true, "1000", "000", "b"));
  EXPECT_EQ(LocalAttribute(15, 5), 0x0E);
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, PagesOfNineteenRowsAndTheEndOfAreaLine) {
  struct Case {
    std::uint16_t area;
    int files;
    bool end_shown_on_first_page;
  };
  // One line per file: 18 lines leave row 22 free for the end of area line, 19 fill the window
  // exactly, and 20 need a second page.
  const std::vector<Case> cases = {{1, 18, true}, {2, 19, false}, {3, 20, false}};
  for (const Case& c : cases) AddArea(NumberedFiles(c.files), c.area);
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files);
    door().current_area = c.area;
    LoadArea(door(), false, false);
    DrawFrame(door());
    // The previous case left TopLine past the page it drew, so it is set back before the new area
    // is shown.
    lister().TopLine = 1;
    DrawPage(door());
    EXPECT_EQ(lister().SpotCount, std::min(c.files, 19));
    EXPECT_EQ(LocalRow(22) == "  [end of area]", c.end_shown_on_first_page);
    if (c.files == 19) {
      EXPECT_EQ(LocalRow(22), EntryRow("FILE19.ZIP", false, "2048", "000", "Description of file 19"));
    }
    EXPECT_EQ(lister().TopLine, std::min(c.files, 19) + 1);
    EXPECT_TRUE(Agree());
  }
}

TEST_F(ListScreenTest, APageThatStartsInsideADescriptionStartsWithAnEntryRow) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 25; ++i) lines.push_back("Line " + std::to_string(i));
  AddArea({File("LONGDESC.ZIP", lines, 5000, 3), File("NEXT.ZIP", {"After it"})});
  Show();
  EXPECT_EQ(Window()[18], DescriptionRow("Line 19"));
  DrawPage(door());  // MORE
  EXPECT_EQ(Window()[0], EntryRow("LONGDESC.ZIP", false, "5000", "003", "Line 20"));
  EXPECT_EQ(Window()[1], DescriptionRow("Line 21"));
  EXPECT_EQ(Window()[6], EntryRow("NEXT.ZIP", false, "1000", "000", "After it"));
  EXPECT_EQ(lister().SpotCount, 2);
  // The table keeps the listing line that stands on the row, here 20, and not the file's first
  // line.
  EXPECT_EQ(lister().Spot(1).Line, 20);
  EXPECT_EQ(LocalRow(22), "  [end of area]");
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, MoreOnTheLastPageDoesNothingAtAll) {
  AddArea(NumberedFiles(3));
  Show();
  lister().SpotCursor = 2;
  ClearSent();
  DrawPage(door());
  EXPECT_EQ(Sent(), "");
  EXPECT_FALSE(lister().LeaveFlag);
  EXPECT_FALSE(lister().ContinueFlag);
  // The page on screen keeps its table: FLAG still works on it.
  EXPECT_EQ(lister().SpotCount, 3);
}

TEST_F(ListScreenTest, MoreOnTheLastPageOfASearchMovesTheSearchOn) {
  AddArea(NumberedFiles(3));
  Show();
  // Either filter alone counts as a search. The three files fit on one page, so TopLine is already
  // past the end and DrawPage has nothing to draw.
  for (const auto& filters : {SearchFilters{"FILE", 0}, SearchFilters{"", 960101}}) {
    // Both flags are cleared in each round, or the second filter would pass on what the first one
    // set.
    lister().LeaveFlag = false;
    lister().ContinueFlag = false;
    lister().Filters = filters;
    DrawPage(door());
    EXPECT_TRUE(lister().LeaveFlag);
    EXPECT_TRUE(lister().ContinueFlag);
  }
}

TEST_F(ListScreenTest, BackShowsThePageBeforeWithTheSameBoundaries) {
  // Files of 1 to 4 lines, so the pages do not split evenly.
  std::vector<FileSpec> files;
  for (int i = 1; i <= 20; ++i) {
    std::vector<std::string> lines;
    for (int l = 0; l < 1 + i % 4; ++l) lines.push_back("File " + std::to_string(i) + " line " + std::to_string(l));
    files.push_back(File("F" + std::to_string(i) + ".ZIP", lines));
  }
  AddArea(files);
  Show();
  const std::vector<std::string> first = Window();
  DrawPage(door());
  const std::vector<std::string> second = Window();
  const std::uint16_t after_second = lister().TopLine;
  DrawPage(door());
  ASSERT_NE(Window(), second);

  PageBack(door());
  EXPECT_EQ(Window(), second);
  // TopLine is 39 again, the line after the second page, so MORE from here would show the third
  // page as before.
  EXPECT_EQ(lister().TopLine, after_second);
  PageBack(door());
  EXPECT_EQ(Window(), first);
  EXPECT_TRUE(Agree());

  // BACK on the first page does nothing.
  ClearSent();
  const std::uint16_t top = lister().TopLine;
  PageBack(door());
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(lister().TopLine, top);

  // RewindPage and DrawPage show the same page again.
  DrawPage(door());
  // This takes TopLine from 39 back to 20. Without it the next DrawPage would show the third page.
  RewindPage(door());
  DrawPage(door());
  EXPECT_EQ(Window(), second);
}

TEST_F(ListScreenTest, TheKeywordIsMarkedInUpperCaseInTheTagBarColours) {
  config.tagbar_fg = 14;
  config.tagbar_bg = 4;
  AddArea({File("DOOR.ZIP", {"Best door ever", "no match here", "a DOORway"}, 100, 3),
           File("POPULAR.ZIP", {"Popular door"}, 100, 1234)});
  Start();
  // The keyword is in upper case and the descriptions have "door" in lower case, so the match must
  // ignore case.
  lister().Filters.SearchKeyword = "DOOR";
  LoadArea(door(), true, false);
  lister().TopLine = 1;
  DrawPage(door());
  EXPECT_EQ(Window()[0], EntryRow("DOOR.ZIP", false, "100", "003", "Best DOOR ever"));
  // "Best " fills columns 30 to 34, so the mark covers 35 to 38 and the columns on both sides keep
  // the description colour. 0x4E is background 4 with foreground 14.
  EXPECT_EQ(LocalAttribute(35, 4), 0x4E);
  EXPECT_EQ(LocalAttribute(38, 4), 0x4E);
  EXPECT_EQ(LocalAttribute(34, 4), 0x07);
  EXPECT_EQ(LocalAttribute(39, 4), 0x07);
  EXPECT_EQ(Window()[1], DescriptionRow("no match here"));
  EXPECT_EQ(Window()[2], DescriptionRow("a DOORway"));
  EXPECT_EQ(LocalAttribute(32, 6), 0x4E);
  // A four-digit count moves the text one column on; the mark moves with it.
  EXPECT_EQ(Window()[3], EntryRow("POPULAR.ZIP", false, "100", "1234", "Popular DOOR"));
  EXPECT_EQ(LocalAttribute(39, 7), 0x4E);
  EXPECT_EQ(LocalAttribute(38, 7), 0x07);
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, DamagedDescriptionsNeverReachBeyondTheirFile) {
  FileSpec beyond = File("BEYOND.ZIP", {"never read"});
  // The pointer lies far past the end of the description file. The file must still get its entry
  // row, with an empty text.
  beyond.desc_ptr = 0x7FFFFFF0;
  FileSpec exact = File("EXACT.ZIP", {});
  exact.raw_description = std::string(2048, 'e');  // no NUL: cut at 2048 bytes
  FileSpec longer = File("LONGER.ZIP", {});
  longer.raw_description = std::string(3000, 'l') + std::string(1, '\0');
  FileSpec controls = File("CTRL.ZIP", {});
  // The length is given so that the closing NUL becomes part of the string. The literal is split
  // after \x7f because the c that follows would be read as another hex digit.
  controls.raw_description = std::string(
      "a\x1b[2Jb\x07\x08\t\x7f"
      "c\rnext\0",
      17);
  AddArea({beyond, exact, longer, controls});
  Show();
  EXPECT_EQ(Window()[0], EntryRow("BEYOND.ZIP", false, "1000", "000", ""));
  EXPECT_EQ(Window()[1], EntryRow("EXACT.ZIP", false, "1000", "000", std::string(49, 'e')));
  EXPECT_EQ(Window()[2], EntryRow("LONGER.ZIP", false, "1000", "000", std::string(49, 'l')));
  // Control bytes, DEL among them, are shown as blanks on both screens.
  EXPECT_EQ(Window()[3], EntryRow("CTRL.ZIP", false, "1000", "000", "a [2Jb    c"));
  EXPECT_EQ(Window()[4], DescriptionRow("next"));
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, AnAreaOf1200HeadersPagesThroughItsFirst1000) {
  AddArea(NumberedFiles(1200));
  Show();
  int pages = 1;
  while (lister().TopLine <= ListingOf(door()).LineCount()) {
    DrawPage(door());
    ++pages;
  }
  EXPECT_EQ(pages, (1000 + 18) / 19);
  EXPECT_EQ(LocalRow(4 + (1000 - 1) % 19), EntryRow("FILE1000.ZIP", false, "2048", "000", "Description of file 1000"));
  EXPECT_EQ(LocalRow(22), "  [end of area]");
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, AMissingDescriptionFileDrawsNothing) {
  AddArea(NumberedFiles(30));
  Start();
  LoadArea(door(), false, false);
  lister().TopLine = 1;
  DrawPage(door());
  // The first page is drawn and 11 lines are still to come, so the silence below is due to the
  // missing text file and not to the end of the listing.
  std::filesystem::remove(board.HostPath("C:\\RA\\FILEBASE\\TXT\\FDB1.TXT"));
  ClearSent();
  const std::uint16_t top = lister().TopLine;
  DrawPage(door());
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(lister().TopLine, top);
}

TEST_F(ListScreenTest, AnEmptyListingLeavesNoFileForFlag) {
  AddArea(NumberedFiles(5));
  AddArea({}, 2, "Empty", testsupport::AreaFilesOnDisk::kHeaderOnly);
  Show();
  EXPECT_EQ(lister().SpotCount, 5);
  door().current_area = 2;
  LoadArea(door(), false, false);
  lister().TopLine = 1;
  ClearListWindow(door());
  DrawPage(door());
  // Unlike MORE at the end of a listing, which keeps the table, an empty listing must clear it, or
  // FLAG would still find the five files of area 1.
  EXPECT_EQ(lister().SpotCount, 0);
}

TEST_F(ListScreenTest, ClearListWindowBlanksFromColumnThreeWithEscK) {
  Start();
  ClearListWindow(door());
  std::string expected = "\x1b[0;37;40m";
  for (int row = 4; row <= 22; ++row) expected += "\x1b[" + std::to_string(row) + ";3H\x1b[K";
  EXPECT_EQ(Sent(), expected);
}

TEST_F(ListScreenTest, TheLogoPanelIsCentredOnTheWindow) {
  Start();
  ShowLogo(door(), "Goodbye now");
  // The window's middle is row 13 and the panel starts six rows above it, so its eleven rows are 7
  // to 17 and rows 6 and 18 stay blank.
  EXPECT_EQ(LocalRow(6), "");
  EXPECT_NE(LocalRow(7), "");
  EXPECT_NE(LocalRow(17), "");
  EXPECT_EQ(LocalRow(18), "");
  EXPECT_EQ(LocalRow(11).substr(32), "Kelvane v0.02");
  EXPECT_EQ(LocalRow(13).substr(32), "Goodbye now");
  EXPECT_EQ(LocalAttribute(33, 11), 0x08);
  EXPECT_EQ(LocalAttribute(33, 13), 0x0F);
  for (std::size_t j = 0; j < kLogoHeight; ++j) {
    for (std::size_t i = 0; i < kLogoShownColumns; ++i) {
      const platform::ScreenCell cell = door().screen.CellAt(3 + static_cast<int>(i), 7 + static_cast<int>(j));
      EXPECT_EQ(cell.ch, LogoCellAt(i, j).ch);
      EXPECT_EQ(cell.attribute, LogoCellAt(i, j).attribute);
    }
  }
  EXPECT_EQ(fake->delay.total_ms(), 500u);
  EXPECT_TRUE(Agree());
}

TEST_F(ListScreenTest, TheLogoPanelInASmallWindowAtTheTopLeavesOutTheRowsAboveTheScreen) {
  config.desc_start_y = 1;
  config.desc_end_y = 5;
  Start();
  ShowLogo(door(), "A text long enough to run past the end of its row on the screen");
  // The text starts in column 33 and is cut after 47 characters, at column 79.
  EXPECT_EQ(LocalRow(3).substr(32), "A text long enough to run past the end of its r");
  // The window's middle is row 3: picture rows 5 to 11 fall on screen rows 1 to 7.
  EXPECT_EQ(LocalRow(1).substr(32), "Kelvane v0.02");
  // Picture rows count from 0 here, so screen row 7 shows index 10, the last row, and screen row 1
  // shows index 4.
  EXPECT_EQ(door().screen.CellAt(3 + 12, 7).ch, LogoCellAt(12, 10).ch);
  EXPECT_EQ(door().screen.CellAt(3 + 12, 1).ch, LogoCellAt(12, 4).ch);
  EXPECT_EQ(LocalRow(8), "");
  EXPECT_TRUE(Agree());
}

TEST(LogoPicture, HeaderAndSize) {
  const auto picture = LogoPicture();
  // Six bytes of header, then 80 columns by 11 rows at two bytes a cell, 1760 bytes. The header's
  // three numbers are stored low byte first.
  EXPECT_EQ(picture.size(), 6u + 1760u);
  EXPECT_EQ(picture[0] | (picture[1] << 8), 80);
  EXPECT_EQ(picture[2] | (picture[3] << 8), 11);
  EXPECT_EQ(picture[4] | (picture[5] << 8), 1760);
  // Black, greys, white and a little red; block and shade characters.
  int red = 0;
  for (std::size_t j = 0; j < kLogoHeight; ++j) {
    for (std::size_t i = 0; i < kLogoShownColumns; ++i) {
      const LogoCell cell = LogoCellAt(i, j);
      const int fg = cell.attribute % 16;
      EXPECT_TRUE(fg == 0 || fg == 4 || fg == 7 || fg == 8 || fg == 12 || fg == 15) << i << "," << j;
      EXPECT_EQ(cell.attribute / 16, 0);
      // In CP437, 176 to 178 are the three shades and 219 is the full block.
      EXPECT_TRUE(cell.ch == ' ' || (cell.ch >= 176 && cell.ch <= 178) || cell.ch == 219) << i << "," << j;
      if (fg == 4 || fg == 12) ++red;
    }
  }
  EXPECT_GT(red, 0);
  EXPECT_LT(red, 10);
}

}  // namespace
}  // namespace kelvane
