#include "testsupport/ansi_screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace testsupport {
namespace {

TEST(AnsiScreenModel, PositionsWritesAndColours) {
  AnsiScreenModel screen;
  screen.Feed("\x1b[3;12HHello\x1b[1;33;44mX\x1b[0;37;40m");
  EXPECT_EQ(screen.Row(3).substr(11, 6), "HelloX");
  EXPECT_EQ(screen.At(12, 3).attribute, 0x07);
  // ANSI 33 is PC colour 6 and bold adds 8, giving 14; ANSI 44 is PC colour 1, which counts 16 as
  // background.
  EXPECT_EQ(screen.At(17, 3).attribute, 14 + 16 * 1);
  EXPECT_EQ(screen.cursor_column(), 18);
  EXPECT_EQ(screen.cursor_row(), 3);
  screen.Feed("\x1b[0;5;31;40mB");
  EXPECT_EQ(screen.At(18, 3).attribute, 0x80 | 4);
}

// The terminal's own colours (a white background on xterm's stock
// settings) are kept apart from light grey on black: by the written cell,
// and by the cells an erase or a scroll fills, which take the current
// background.
TEST(AnsiScreenModel, TheTerminalsOwnColoursAreToldApart) {
  AnsiScreenModel screen;
  EXPECT_TRUE(screen.in_default_colours());
  EXPECT_TRUE(screen.At(1, 1).default_background);
  screen.Feed("a\x1b[0;37;40mb\x1b[49mc\x1b[44;39md\x1b[0me\x1b[1mf");
  EXPECT_TRUE(screen.At(1, 1).default_background);
  EXPECT_FALSE(screen.At(2, 1).default_background);
  EXPECT_FALSE(screen.At(2, 1).default_foreground);
  EXPECT_TRUE(screen.At(3, 1).default_background);
  EXPECT_FALSE(screen.At(4, 1).default_background);
  EXPECT_TRUE(screen.At(4, 1).default_foreground);
  EXPECT_TRUE(screen.At(5, 1).default_background);
  EXPECT_EQ(screen.At(2, 1).attribute, screen.At(5, 1).attribute) << "both count as light grey on black";
  EXPECT_FALSE(screen.in_default_colours()) << "bold";

  screen.Feed("\x1b[0m\x1b[2J");
  EXPECT_TRUE(screen.At(80, 25).default_background);
  screen.Feed("\x1b[0;37;40m\x1b[2J");
  EXPECT_FALSE(screen.At(80, 25).default_background);
  screen.Feed("\x1b[0m\x1b[5;1H\x1b[K");
  EXPECT_TRUE(screen.At(80, 5).default_background);
  EXPECT_FALSE(screen.At(80, 6).default_background);
  screen.Feed("\x1b[25;1H\n");
  EXPECT_TRUE(screen.At(1, 25).default_background) << "the line scrolled in";
  EXPECT_FALSE(screen.At(1, 24).default_background);
  EXPECT_TRUE(screen.in_default_colours());
}

TEST(AnsiScreenModel, ClearingDoesNotHomeTheCursor) {
  AnsiScreenModel screen;
  screen.Feed("\x1b[10;10Hab\x1b[2Jc");
  // The two letters took columns 10 and 11, so the c lands in column 12 with eleven blanks before
  // it.
  EXPECT_EQ(screen.TrimmedRow(10), std::string(11, ' ') + "c");
  screen.Feed("\x1b[2J\x1b[Hd");
  EXPECT_EQ(screen.ToString(), "d\n");
}

TEST(AnsiScreenModel, LineControlsAndScrolling) {
  AnsiScreenModel screen;
  screen.Feed("ab\bc\r\nline2\x07");
  EXPECT_EQ(screen.TrimmedRow(1), "ac");
  EXPECT_EQ(screen.TrimmedRow(2), "line2");
  screen.Feed("\x1b[25;1Hbottom\r\nnew");
  EXPECT_EQ(screen.TrimmedRow(24), "bottom");
  EXPECT_EQ(screen.TrimmedRow(25), "new");
  // The line feed on row 25 moved every row up by one, so row 2 is now row 1.
  EXPECT_EQ(screen.TrimmedRow(1), "line2");
}

TEST(AnsiScreenModel, AScrollingRegionKeepsTheRowsBelowIt) {
  AnsiScreenModel screen;
  screen.Feed("\x1b[25;1Hstatus\x1b[1;24r");
  EXPECT_EQ(screen.cursor_row(), 1);
  screen.Feed("top\x1b[24;1Hlast\r\nnext");
  // The line feed on row 24 scrolled "top" out of the region.
  EXPECT_EQ(screen.TrimmedRow(1), "");
  EXPECT_EQ(screen.TrimmedRow(23), "last");
  EXPECT_EQ(screen.TrimmedRow(24), "next");
  EXPECT_EQ(screen.TrimmedRow(25), "status");
  // Without parameters the region is rows 1 to 25 again, so a line feed on row 25 moves the status
  // row too.
  screen.Feed("\x1b[r\x1b[25;1H\r\n");
  EXPECT_EQ(screen.TrimmedRow(24), "status") << "the whole screen scrolls again";
}

TEST(AnsiScreenModel, ColumnEightyWrapsOnlyWithTheNextCharacter) {
  AnsiScreenModel screen;
  screen.Feed(std::string(80, '#') + "\r\nnext");
  EXPECT_EQ(screen.Row(1), std::string(80, '#'));
  EXPECT_EQ(screen.TrimmedRow(2), "next");
  screen.Feed("\x1b[5;1H" + std::string(81, '='));
  EXPECT_EQ(screen.TrimmedRow(6), "=");
}

TEST(AnsiScreenModel, EraseLineSaveRestoreAndCursorMoves) {
  AnsiScreenModel screen;
  screen.Feed("\x1b[2;1H0123456789\x1b[2;4H\x1b[K");
  EXPECT_EQ(screen.TrimmedRow(2), "012");
  screen.Feed("\x1b[s\x1b[20;20Hx\x1b[uy");
  EXPECT_EQ(screen.TrimmedRow(2), "012y");
  // The cursor starts at column 5, row 2. Up one and right two puts z at column 7, row 1; down
  // three and back one from column 8 puts Q at column 7, row 4.
  screen.Feed("\x1b[A\x1b[2Cz\x1b[3B\x1b[DQ");
  EXPECT_EQ(screen.At(7, 1).ch, 'z');
  EXPECT_EQ(screen.At(7, 4).ch, 'Q');
}

TEST(AnsiScreenModel, Cp437BytesAreKeptAsTheyCame) {
  AnsiScreenModel screen;
  screen.Feed("\xDE\xDB\x7f\xDD\xFE");  // DEL is nothing, as on terminals
  EXPECT_EQ(screen.TrimmedRow(1), "\xDE\xDB\xDD\xFE");
  EXPECT_TRUE(screen.Contains("\xDB\xDD"));
}

TEST(AnsiScreenModel, AUtf8TerminalShowsCharactersAsTheirCp437Bytes) {
  AnsiScreenModel screen(AnsiScreenModel::Charset::kUtf8);
  screen.Feed("\x1b[1;33m╔═");
  screen.Feed("\xE2\x95");  // a character split between two writes
  screen.Feed("\x97 Caf\xC3\xA9\r\n€\xC3x\xA9\xC0\xAF!");
  EXPECT_EQ(screen.TrimmedRow(1), "\xC9\xCD\xBB Caf\x82");
  EXPECT_EQ(screen.At(1, 1).attribute, 14);
  // The question marks are escaped because two of them before '!' form a trigraph in older C++
  // standards.
  EXPECT_EQ(screen.TrimmedRow(2), "\?\?x\?\?!");  // no CP437 character, broken off, lone, overlong
}

}  // namespace
}  // namespace testsupport
