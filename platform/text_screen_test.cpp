/*
 * Tests TextScreen through its public calls alone, without a terminal. Each test starts from a
 * newly built screen, writes by teletype or directly, and reads the result back as cells, row text
 * or whole images. Much of the checking is about edges: the window's last column and row, the
 * first and last cell of memory, and calls that must be ignored. Those compare the cursor, the
 * neighbouring cells or the change count as well, to show that nothing else moved.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

std::string Blanks(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

// Row text with its trailing blanks cut, to compare rows as words.
std::string Trimmed(const TextScreen& screen, int row) {
  std::string text = screen.RowText(row);
  // On a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

TEST(TextScreen, StartsBlankInLightGreyWithTheCursorHome) {
  TextScreen screen;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // An assertion, so that a broken start stops at the first bad cell and does not report 2000
      // of them.
      ASSERT_EQ(screen.CellAt(column, row), (ScreenCell{0x20, 0x07}));
    }
  }
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_EQ(screen.Window(), (TextWindow{1, 1, 80, 25}));
  EXPECT_EQ(screen.Attribute(), 0x07);
}

TEST(TextScreen, MemoryIsCharacterThenAttributeRowAfterRow) {
  TextScreen screen;
  screen.PutCell(3, 2, 'X', 0x1F);
  screen.PutCell(80, 25, 'Z', 0x4E);
  const auto memory = screen.Memory();
  EXPECT_EQ(memory[(2 - 1) * 160 + (3 - 1) * 2], 'X');
  EXPECT_EQ(memory[(2 - 1) * 160 + (3 - 1) * 2 + 1], 0x1F);
  // The last cell starts at 24 * 160 + 79 * 2 = 3998.
  EXPECT_EQ(memory[3998], 'Z');
  EXPECT_EQ(memory[3999], 0x4E);
}

TEST(TextScreen, WriteStoresTheCurrentAttributeAndWrapsAtColumn80) {
  TextScreen screen;
  screen.SetAttribute(0x1E);
  screen.Write(std::string(80, 'a'));
  EXPECT_EQ(screen.RowText(1), std::string(80, 'a'));
  EXPECT_EQ(screen.CellAt(80, 1), (ScreenCell{'a', 0x1E}));
  // The cursor wraps at once after the last column.
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 2);
  screen.Write("b");
  EXPECT_EQ(screen.CellAt(1, 2), (ScreenCell{'b', 0x1E}));
  EXPECT_EQ(screen.CursorColumn(), 2);
}

TEST(TextScreen, ScrollsInsideRows1To24AndLeavesTheStatusRowAlone) {
  TextScreen screen;
  // The text is 12 characters long and the 68 blanks fill the row to 80, so the later comparison
  // covers the whole status row.
  const std::string status = " Status line" + Blanks(68);
  screen.DirectWrite(1, 25, status, 0x70);
  ASSERT_TRUE(screen.SetWindow(1, 1, 80, 24));
  for (int line = 1; line <= 30; ++line) {
    if (line == 30) screen.SetAttribute(0x1F);
    screen.Write("Line " + std::to_string(line) + "\r\n");
  }
  // 30 lines and line breaks in 24 rows: lines 8 to 30 and the empty row
  // the cursor stands on.
  EXPECT_EQ(Trimmed(screen, 1), "Line 8");
  EXPECT_EQ(Trimmed(screen, 23), "Line 30");
  EXPECT_EQ(screen.RowText(24), Blanks(80));
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorColumn(), 1);
  // The row brought in by the last scroll is blank in the attribute of the time.
  EXPECT_EQ(screen.CellAt(40, 24), (ScreenCell{' ', 0x1F}));
  EXPECT_EQ(screen.CellAt(1, 23), (ScreenCell{'L', 0x1F}));
  EXPECT_EQ(screen.CellAt(40, 23).attribute, 0x07);  // brought in before the change
  EXPECT_EQ(screen.RowText(25), status);
  EXPECT_EQ(screen.CellAt(1, 25).attribute, 0x70);
}

TEST(TextScreen, WritingTheLastCellOfTheWindowScrollsIt) {
  TextScreen screen;
  screen.SetWindow(1, 1, 80, 24);
  screen.MoveCursor(80, 24);
  // The byte is stored at row 24, then the wrap scrolls at once, so it is found on row 23.
  screen.Write("x");
  EXPECT_EQ(screen.CellAt(80, 23).ch, 'x');
  EXPECT_EQ(screen.RowText(24), Blanks(80));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 24);
}

TEST(TextScreen, ANarrowWindowWrapsAndScrollsOnlyItsOwnCells) {
  TextScreen screen;
  screen.Fill('.', 0x07);
  ASSERT_TRUE(screen.SetWindow(10, 5, 19, 7));
  // The first 30 characters fill rows 5 to 7. The 'T' in the last cell already scrolls the window,
  // and '!' goes to the first column of the blanked row.
  screen.Write("0123456789ABCDEFGHIJKLMNOPQRST!");
  // Three rows of ten, then the window scrolls for the '!'.
  EXPECT_EQ(screen.RowText(5).substr(8, 12), ".ABCDEFGHIJ.");
  EXPECT_EQ(screen.RowText(6).substr(8, 12), ".KLMNOPQRST.");
  EXPECT_EQ(screen.RowText(7).substr(8, 12), ".!         .");
  EXPECT_EQ(screen.RowText(4), std::string(80, '.'));
  EXPECT_EQ(screen.RowText(8), std::string(80, '.'));
  EXPECT_EQ(screen.CursorX(), 2);
  EXPECT_EQ(screen.CursorY(), 3);
}

TEST(TextScreen, CarriageReturnLineFeedBackspaceAndBell) {
  struct Case {
    const char* text;
    const char* row1;
    const char* row2;
    int column;
    int row;
  };
  // Each case gives the text, the two rows it leaves and the cursor's last place. With "ab\bX" the
  // cursor goes to column 3, back to 2, X replaces the b, and it ends on 3.
  for (const Case& c : {
           Case{"abc\ndef", "abc", "   def", 7, 2},  // LF keeps the column
           Case{"abc\rX", "Xbc", "", 2, 1},
           Case{"abc\r\nX", "abc", "X", 2, 2},
           Case{"ab\b", "ab", "", 2, 1},  // backspace does not erase
           Case{"ab\bX", "aX", "", 3, 1},
           Case{"\b\bX", "X", "", 2, 1},  // nothing left of column 1
           Case{"a\a\ab", "ab", "", 3, 1},
       }) {
    // A new screen for each case, so that no text or cursor place carries over.
    TextScreen screen;
    screen.Write(c.text);
    EXPECT_EQ(Trimmed(screen, 1), c.row1) << c.text;
    EXPECT_EQ(Trimmed(screen, 2), c.row2) << c.text;
    EXPECT_EQ(screen.CursorColumn(), c.column) << c.text;
    EXPECT_EQ(screen.CursorRow(), c.row) << c.text;
  }
}

TEST(TextScreen, BellIsCountedAndChangesNoCell) {
  TextScreen screen;
  const ScreenImage before = screen.Save();
  const std::uint64_t changes = screen.ChangeCount();
  screen.Write("\a\a");
  EXPECT_EQ(screen.BellCount(), 2u);
  EXPECT_EQ(screen.Save(), before);
  // The count must rise although memory is the same, or a renderer watching it would miss the
  // bell.
  EXPECT_GT(screen.ChangeCount(), changes);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(TextScreen, BackspaceStopsAtTheWindowsLeftEdge) {
  TextScreen screen;
  screen.SetWindow(10, 1, 20, 5);
  // The first backspace has no effect in the window's first column. A goes to column 10, the three
  // backspaces get no further left than that, and B replaces it, leaving the cursor on column 11,
  // which is x = 2.
  screen.Write("\bA\b\b\bB");
  EXPECT_EQ(screen.CellAt(10, 1).ch, 'B');
  EXPECT_EQ(screen.CellAt(9, 1).ch, ' ');
  EXPECT_EQ(screen.CursorX(), 2);
}

TEST(TextScreen, CursorMovesAreRelativeToTheWindowAndIgnoredOutsideIt) {
  TextScreen screen;
  ASSERT_TRUE(screen.SetWindow(10, 5, 19, 7));
  EXPECT_EQ(screen.CursorColumn(), 10);  // setting the window homes the cursor
  EXPECT_EQ(screen.CursorRow(), 5);
  // The window is 10 columns by 3 rows, so this is its last cell.
  screen.MoveCursor(10, 3);
  EXPECT_EQ(screen.CursorColumn(), 19);
  EXPECT_EQ(screen.CursorRow(), 7);
  struct Move {
    int x;
    int y;
  };
  // The first four moves miss the window by one cell on each of its sides; the others are far off.
  // None is pulled back to the edge: the cursor stays where it was.
  for (const Move& m : {Move{11, 1}, Move{1, 4}, Move{0, 1}, Move{1, 0}, Move{-5, 2}, Move{1000, 1000}}) {
    screen.MoveCursor(m.x, m.y);
    EXPECT_EQ(screen.CursorX(), 10) << m.x << "," << m.y;
    EXPECT_EQ(screen.CursorY(), 3) << m.x << "," << m.y;
  }
  screen.MoveCursor(2, 1);
  screen.Write("x");
  EXPECT_EQ(screen.CellAt(11, 5).ch, 'x');
}

TEST(TextScreen, AnImpossibleWindowIsIgnored) {
  TextScreen screen;
  ASSERT_TRUE(screen.SetWindow(1, 1, 80, 24));
  screen.MoveCursor(5, 5);
  struct Rect {
    int left, top, right, bottom;
  };
  // Each rectangle breaks one rule: an edge one cell off the screen on each side, then left past
  // right and top past bottom.
  for (const Rect& r : {Rect{0, 1, 80, 24}, Rect{1, 0, 80, 24}, Rect{1, 1, 81, 24}, Rect{1, 1, 80, 26},
                        Rect{5, 1, 4, 24}, Rect{1, 6, 80, 5}}) {
    EXPECT_FALSE(screen.SetWindow(r.left, r.top, r.right, r.bottom));
    EXPECT_EQ(screen.Window(), (TextWindow{1, 1, 80, 24}));
    // The cursor would be in column 1 if a refused window had still sent it home.
    EXPECT_EQ(screen.CursorColumn(), 5);
  }
  EXPECT_TRUE(screen.SetWindow(80, 25, 80, 25));  // a single cell is a window
}

TEST(TextScreen, ClearWindowBlanksOnlyTheWindowInTheCurrentAttribute) {
  TextScreen screen;
  screen.Fill('#', 0x4F);
  screen.SetWindow(1, 1, 80, 24);
  screen.MoveCursor(30, 10);
  screen.SetAttribute(0x1F);
  screen.ClearWindow();
  for (int row = 1; row <= 24; ++row) ASSERT_EQ(screen.RowText(row), Blanks(80));
  EXPECT_EQ(screen.CellAt(80, 24), (ScreenCell{' ', 0x1F}));
  // Row 25 lies below the window, so it keeps its characters and its attribute.
  EXPECT_EQ(screen.RowText(25), std::string(80, '#'));
  EXPECT_EQ(screen.CellAt(1, 25).attribute, 0x4F);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(TextScreen, ClearToEndOfLineStopsAtTheWindowsRightEdge) {
  TextScreen screen;
  screen.Fill('#', 0x07);
  screen.SetWindow(1, 1, 40, 25);
  screen.MoveCursor(5, 3);
  screen.SetAttribute(0x20);
  screen.ClearToEndOfLine();
  // Columns 1 to 4 lie before the cursor, 5 to 40 are blanked, and 41 to 80 are outside the
  // window.
  EXPECT_EQ(screen.RowText(3), std::string(4, '#') + Blanks(36) + std::string(40, '#'));
  EXPECT_EQ(screen.CellAt(5, 3).attribute, 0x20);
  EXPECT_EQ(screen.CellAt(41, 3).attribute, 0x07);
  EXPECT_EQ(screen.CursorX(), 5);
  EXPECT_EQ(screen.CursorY(), 3);
  EXPECT_EQ(screen.RowText(2), std::string(80, '#'));
}

TEST(TextScreen, DirectWriteRunsOnToTheNextRowWithoutMovingTheCursor) {
  TextScreen screen;
  screen.MoveCursor(7, 9);
  // Starts at index 78, so 'a' and 'b' end row 1 and 'c', at index 80, is the first cell of row 2.
  screen.DirectWrite(79, 1, "abcd", 0x70);
  EXPECT_EQ(screen.CellAt(79, 1), (ScreenCell{'a', 0x70}));
  EXPECT_EQ(screen.CellAt(80, 1), (ScreenCell{'b', 0x70}));
  EXPECT_EQ(screen.CellAt(1, 2), (ScreenCell{'c', 0x70}));
  EXPECT_EQ(screen.CellAt(2, 2), (ScreenCell{'d', 0x70}));
  EXPECT_EQ(screen.CursorColumn(), 7);
  EXPECT_EQ(screen.CursorRow(), 9);
}

TEST(TextScreen, DirectWriteOf80CharactersFillsTheBottomRow) {
  TextScreen screen;
  screen.SetWindow(1, 1, 80, 24);
  const std::string line(80, '=');
  // Row 25 is outside the window, which direct writes pay no heed to. The last byte fills the last
  // cell of memory, and unlike the teletype this scrolls nothing.
  screen.DirectWrite(1, 25, line, 0x70);
  EXPECT_EQ(screen.RowText(25), line);
  EXPECT_EQ(screen.RowText(24), Blanks(80));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(TextScreen, DirectWriteNeverWritesOutsideTheMemory) {
  TextScreen screen;
  // Only indexes 1998 and 1999 are left, so the write stops before 'c'.
  screen.DirectWrite(79, 25, "abcdef", 0x70);
  EXPECT_EQ(screen.CellAt(79, 25).ch, 'a');
  EXPECT_EQ(screen.CellAt(80, 25).ch, 'b');
  EXPECT_EQ(screen.CellAt(1, 1).ch, ' ');  // nothing wraps round to the top
  // Cells before the start are skipped: column 0 of row 1 lies before it.
  screen.DirectWrite(0, 1, "xy", 0x07);
  EXPECT_EQ(screen.CellAt(1, 1).ch, 'y');
  const ScreenImage before = screen.Save();
  const std::uint64_t changes = screen.ChangeCount();
  // Row 26 starts at index 2000, the first one past the end.
  screen.DirectWrite(1, 26, "zz", 0x07);
  // Row times 80 is about -160 billion here, far beyond a 32-bit int; an overflow could bring the
  // index back onto the screen.
  screen.DirectWrite(-2000000000, -2000000000, "zz", 0x07);
  screen.DirectWrite(2000000000, 2000000000, "zz", 0x07);
  EXPECT_EQ(screen.Save(), before);
  // A write that reaches no cell must not make a renderer draw again.
  EXPECT_EQ(screen.ChangeCount(), changes);
}

TEST(TextScreen, AttributeOnlyChangesKeepTheCharacters) {
  TextScreen screen;
  screen.DirectWrite(1, 1, "box", 0x1F);
  screen.SetAttributeAt(2, 1, 0x08);
  screen.SetAttributeAt(81, 1, 0x08);  // off the screen: ignored
  EXPECT_EQ(screen.CellAt(2, 1), (ScreenCell{'o', 0x08}));
  // Column 81 of row 1 would be this cell if the position ran on to the next row.
  EXPECT_EQ(screen.CellAt(1, 2).attribute, 0x07);
}

TEST(TextScreen, SaveAndRestoreAreWholeScreenCopies) {
  TextScreen screen;
  screen.DirectWrite(1, 1, "before", 0x1E);
  const ScreenImage saved = screen.Save();
  // Zero characters differ from blanks, so the restore has to bring back the empty cells too.
  screen.Fill(0, 0x07);
  screen.MoveCursor(10, 10);
  screen.Restore(saved);
  EXPECT_EQ(screen.Save(), saved);
  EXPECT_EQ(Trimmed(screen, 1), "before");
  // The image holds cells only, so the cursor stays where it was moved after the save.
  EXPECT_EQ(screen.CursorColumn(), 10);
}

TEST(TextScreen, ChangeCountFollowsEveryVisibleChange) {
  TextScreen screen;
  // Tells whether the count rose during one call; by how much does not matter.
  auto changes_after = [&](auto&& change) {
    const std::uint64_t before = screen.ChangeCount();
    change();
    return screen.ChangeCount() > before;
  };
  EXPECT_TRUE(changes_after([&] { screen.Write("a"); }));
  EXPECT_TRUE(changes_after([&] { screen.MoveCursor(3, 3); }));
  EXPECT_TRUE(changes_after([&] { screen.SetCursorVisible(false); }));
  // The cursor is hidden already, so there is nothing new to show.
  EXPECT_FALSE(changes_after([&] { screen.SetCursorVisible(false); }));
  EXPECT_TRUE(changes_after([&] { screen.DirectWrite(1, 25, "s", 0x70); }));
  EXPECT_TRUE(changes_after([&] { screen.ClearToEndOfLine(); }));
  // Counts although the contents stay the same: a restore does not compare.
  EXPECT_TRUE(changes_after([&] { screen.Restore(screen.Save()); }));
  EXPECT_FALSE(changes_after([&] {
    (void)screen.Memory();
    (void)screen.RowText(1);
    // An empty write leaves before the count is raised.
    screen.Write("");
  }));
}

}  // namespace
}  // namespace platform
