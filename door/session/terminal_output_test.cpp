/*
 * Checks the output primitives on both sides: the exact bytes the caller's line gets, and the
 * cells, colour and cursor the local screen ends with. Output waits in a pending buffer, and the
 * fake line's readers decide when it leaves: sends, Sent and ClearSent flush before they answer,
 * while Delivered shows only what has already gone. A test therefore clears the line after its
 * preparation, draws, and usually finds everything drawn since then as a single send. Exit codes
 * come from EndCode, which catches the exception that ends the door.
 */
#include "door/session/terminal_output.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "door/session/door_end.h"
#include "door/session/key_input.h"
#include "door/session/status_line.h"
#include "door/session/testing/fake_door.h"
#include "testsupport/ansi_screen_model.h"

namespace kelvane {
namespace {

using testing::EndCode;
using testing::FakeDoor;

std::string Esc(std::string_view rest) {
  return "\x1b" + std::string(rest);
}

class TerminalOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.StartSession(/*local=*/false);
    // Flushes and drops whatever the start sent, so that the first send a test sees is its own.
    fake_.link.ClearSent();
  }
  DoorSession& door() { return fake_.door; }
  const std::vector<std::string>& sends() { return fake_.link.sends(); }

  FakeDoor fake_;
};

TEST_F(TerminalOutputTest, WriteAtWithEmptyTextOnlyPositions) {
  WriteText(door(), "xyz");
  fake_.link.ClearSent();
  WriteAt(door(), 1, 1, "");
  EXPECT_EQ(sends(), std::vector<std::string>{Esc("[1;1H")});
  EXPECT_EQ(door().screen.CursorColumn(), 1);
  EXPECT_EQ(door().screen.CursorRow(), 1);
  EXPECT_EQ(door().screen.RowText(1).substr(0, 3), "xyz");
}

TEST_F(TerminalOutputTest, WriteAtSendsRowFirstAndTextInTheSameWrite) {
  WriteAt(door(), 12, 3, "Hi");
  EXPECT_EQ(sends(), std::vector<std::string>{Esc("[3;12HHi")});
  EXPECT_EQ(door().screen.RowText(3).substr(11, 2), "Hi");
  EXPECT_EQ(door().screen.CursorColumn(), 14);
}

TEST_F(TerminalOutputTest, ColourSequences) {
  struct Case {
    std::uint8_t fg;
    std::uint8_t bg;
    const char* remote;
    std::uint8_t attribute;
  };
  // The local attribute is the plain sum fg + 16 * bg, even for blinking colours: 20 on 2 gives 20
  // + 32 = 52. ANSI numbers swap red and blue: PC blue 1 becomes 34, PC red 4 becomes 41. In 27,
  // 16 is the blink (5), 8 the bright (1) and the remaining 3 is cyan (36).
  for (const Case& c :
       {Case{14, 1, "[1;33;44m", 30}, Case{7, 0, "[0;37;40m", 7}, Case{0, 0, "[0;30;40m", 0},
        Case{8, 7, "[1;30;47m", 120}, Case{1, 4, "[0;34;41m", 65}, Case{20, 2, "[0;5;31;42m", 52},
        Case{27, 3, "[1;5;36;46m", 75}, Case{6, 6, "[0;33;43m", 102}, Case{31, 7, "[1;5;37;47m", 143}}) {
    fake_.link.ClearSent();
    SetColor(door(), c.fg, c.bg);
    EXPECT_EQ(sends(), std::vector<std::string>{Esc(c.remote)}) << int{c.fg} << "," << int{c.bg};
    EXPECT_EQ(door().screen.Attribute(), c.attribute) << int{c.fg} << "," << int{c.bg};
  }
}

TEST_F(TerminalOutputTest, TextInColourIsTheColourThenTheText) {
  // Foregrounds past 31 and backgrounds past 7 wrap as SetColor's do; the
  // text wraps at the right edge on the local screen.
  const std::string text =
      "ab\x01"
      "cd";
  // The last pair wraps: 45 modulo 32 is 13 and 12 modulo 8 is 4. From column 78 three cells are
  // left in the row, so the five-byte text runs over the edge.
  for (const auto& [fg, bg] : {std::pair<std::uint8_t, std::uint8_t>{14, 1}, {20, 2}, {45, 12}}) {
    FakeDoor apart;
    apart.StartSession(/*local=*/false);
    apart.link.ClearSent();
    WriteAt(apart.door, 78, 3, "");
    SetColor(apart.door, fg, bg);
    WriteText(apart.door, text);
    fake_.link.ClearSent();
    WriteAt(door(), 78, 3, "");
    WriteTextInColor(door(), fg, bg, text);
    EXPECT_EQ(fake_.link.Sent(), CursorSequence(78, 3) + ColorSequence(fg, bg) + text) << int{fg} << "," << int{bg};
    EXPECT_EQ(fake_.link.Sent(), apart.link.Sent());
    // This door keeps its screen between passes while the other is new each time; the whole
    // screens still agree because every pass overwrites the same cells.
    EXPECT_EQ(door().screen.Save(), apart.door.screen.Save()) << int{fg} << "," << int{bg};
    EXPECT_EQ(door().screen.Attribute(), apart.door.screen.Attribute());
    EXPECT_EQ(door().screen.CursorColumn(), apart.door.screen.CursorColumn());
    EXPECT_EQ(door().screen.CursorRow(), apart.door.screen.CursorRow());
  }
}

TEST_F(TerminalOutputTest, SetColorSendsTheWholeSequenceEvenWhenNothingChanges) {
  SetColor(door(), 7, 0);
  SetColor(door(), 7, 0);
  EXPECT_EQ(fake_.link.Sent(), Esc("[0;37;40m") + Esc("[0;37;40m"));
}

TEST_F(TerminalOutputTest, RestoreCursorAfterSaveCursorGivesBackPlaceAndColour) {
  WriteAt(door(), 10, 7, "");
  SetColor(door(), 14, 1);
  SaveCursor(door());
  WriteAt(door(), 1, 20, "elsewhere");
  SetColor(door(), 2, 0);
  fake_.link.ClearSent();
  RestoreCursor(door());
  // ESC [u brings back the place; the colour follows as its own sequence, so it does not depend on
  // the terminal having saved it.
  EXPECT_EQ(sends(), (std::vector<std::string>{Esc("[u") + Esc("[1;33;44m")}));
  EXPECT_EQ(door().screen.CursorColumn(), 10);
  EXPECT_EQ(door().screen.CursorRow(), 7);
  EXPECT_EQ(door().screen.Attribute(), 30);
}

TEST_F(TerminalOutputTest, ClearScreenHomesTheCallerAndLeavesTheStatusLine) {
  const std::string status_before = door().screen.RowText(25);
  // Without this guard a missing status line would compare equal to itself below and prove
  // nothing.
  ASSERT_EQ(status_before.substr(1, 5), "Sysop");
  SetColor(door(), 15, 4);
  WriteAt(door(), 5, 5, "text");
  fake_.link.ClearSent();
  ClearScreen(door());
  // The colour must come before ESC [2J, since many terminals fill erased cells with the current
  // background, which is still red (4) here.
  EXPECT_EQ(sends(), std::vector<std::string>{Esc("[0;37;40m") + Esc("[2J") + Esc("[H")});
  EXPECT_EQ(door().screen.RowText(25), status_before);
  EXPECT_EQ(door().screen.RowText(5), std::string(80, ' '));
  EXPECT_EQ(door().screen.CellAt(1, 1).attribute, 7);
  EXPECT_EQ(door().screen.Attribute(), 7);
  EXPECT_EQ(door().screen.CursorColumn(), 1);
  EXPECT_EQ(door().screen.CursorRow(), 1);
}

TEST_F(TerminalOutputTest, WriteLineOfNothingIsCrLfAndScrollsOnRow24) {
  WriteLine(door(), "");
  EXPECT_EQ(sends(), std::vector<std::string>{"\r\n"});
  EXPECT_EQ(door().screen.CursorRow(), 2);
  WriteAt(door(), 1, 1, "top");
  WriteAt(door(), 1, 24, "last");
  WriteLine(door(), "");
  // Row 24 is the bottom of the text window, so the line break scrolls rows 1 to 24: "last" moves
  // up to row 23, "top" is gone, and row 25 stays outside.
  EXPECT_EQ(door().screen.CursorRow(), 24);
  EXPECT_EQ(door().screen.RowText(23).substr(0, 4), "last");
  EXPECT_NE(door().screen.RowText(1).substr(0, 3), "top");
  EXPECT_EQ(door().screen.RowText(25).substr(1, 5), "Sysop");
}

TEST_F(TerminalOutputTest, DirectWriteFillsMemoryOnlyAndKeepsTheCursor) {
  WriteAt(door(), 4, 4, "");
  fake_.link.ClearSent();
  DirectWrite(door(), 1, 25, 15, 1, std::string(80, '#'));
  EXPECT_TRUE(sends().empty());
  EXPECT_EQ(door().screen.RowText(25), std::string(80, '#'));
  EXPECT_EQ(door().screen.CellAt(80, 25).attribute, 31);
  EXPECT_EQ(door().screen.CursorColumn(), 4);
  EXPECT_EQ(door().screen.CursorRow(), 4);
}

TEST_F(TerminalOutputTest, TheStringsGoToTheLineTogetherAtTheNextKeyWait) {
  // The strings make 260 bytes in all, far below kRemoteFlushBytes, so their size alone cannot
  // flush them.
  const std::string long_text(250, '\xDB');
  WriteText(door(), long_text);
  WriteLine(door(), "line");
  SendRemote(door(), "raw\xFF");
  SendRemote(door(), "");
  // Delivered is used because sends or Sent would flush by themselves and hide whether the key
  // wait did it.
  EXPECT_EQ(fake_.link.Delivered(), "");
  AnyKeyWaiting(door());
  EXPECT_EQ(fake_.link.Delivered(), long_text + "line\r\n" + "raw\xFF");
  EXPECT_EQ(sends().size(), 1u);
}

// The caller's terminal, fed the byte stream, shows what the local screen
// shows on rows 1 to 24, characters and colours.
TEST_F(TerminalOutputTest, CallerSeesWhatTheSysopSees) {
  ClearScreen(door());
  SetColor(door(), 14, 1);
  WriteAt(door(), 3, 2, "Area: Utilities");
  SetColor(door(), 7, 0);
  WriteLine(door(), "");
  WriteText(door(), "next line");
  ClearScreen(door());
  WriteText(door(), "after clear");
  SetColor(door(), 11, 0);
  WriteAt(door(), 70, 10, "edge");
  SaveCursor(door());
  WriteAt(door(), 1, 20, "saved");
  RestoreCursor(door());
  WriteText(door(), "!");
  WriteLine(door(), "x");
  testsupport::AnsiScreenModel caller;
  caller.Feed(fake_.link.Sent());
  // Row 25 is left out: ClearScreen keeps the status line there locally but clears the caller's
  // whole screen.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(caller.Row(row), door().screen.RowText(row)) << "row " << row;
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(caller.At(column, row).attribute, door().screen.CellAt(column, row).attribute)
          << "cell " << column << "," << row;
    }
  }
  EXPECT_EQ(caller.cursor_column(), door().screen.CursorColumn());
  EXPECT_EQ(caller.cursor_row(), door().screen.CursorRow());
  EXPECT_EQ(caller.TrimmedRow(1), "after clear");
}

// With the UTF8 switch each string still goes in one write, its upper-half
// bytes as UTF-8; the local screen is what it is without the switch.
TEST(TerminalOutputUtf8, TheDrawingInOneWriteAsUtf8AndTheLocalScreenUnchanged) {
  const auto draw = [](DoorSession& door) {
    ClearScreen(door);
    SetColor(door, 14, 1);
    WriteAt(door, 3, 2, "\xC9\xCD\xBB Caf\x82 \xB0\xFE");
    WriteLine(door, " 50\xF8");
    WriteText(door, "ok");
  };
  FakeDoor cp437;
  cp437.StartSession(/*local=*/false);
  cp437.link.ClearSent();
  draw(cp437.door);
  FakeDoor utf8;
  utf8.StartSession(/*local=*/false);
  utf8.door.switches.utf8 = true;
  utf8.link.ClearSent();
  draw(utf8.door);

  const std::vector<std::string>& sent = utf8.link.sends();
  ASSERT_EQ(sent.size(), 1u);
  // The clearing sequences as they are, the text in UTF-8.
  const std::string plain = cp437.link.Sent();
  const std::string clearing = plain.substr(0, plain.find(Esc("[1;33;44m")));
  EXPECT_EQ(sent[0], clearing + Esc("[1;33;44m") + Esc("[2;3H╔═╗ Café ░■") + " 50°\r\nok");
  EXPECT_EQ(cp437.link.sends().size(), 1u);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(utf8.door.screen.RowText(row), cp437.door.screen.RowText(row));
  // The local row keeps one code page 437 byte per cell, 11 bytes for 11 cells, where the caller
  // got 22 bytes of UTF-8 for the same text.
  EXPECT_EQ(utf8.door.screen.RowText(2).substr(2, 11), "\xC9\xCD\xBB Caf\x82 \xB0\xFE");
}

TEST(TerminalOutputLocal, LocalModeNeverTouchesTheLine) {
  FakeDoor fake;
  fake.StartSession(/*local=*/true);
  WriteAt(fake.door, 1, 1, "x");
  WriteText(fake.door, "y");
  WriteLine(fake.door, "z");
  SetColor(fake.door, 1, 2);
  ClearScreen(fake.door);
  SaveCursor(fake.door);
  RestoreCursor(fake.door);
  // Opening, carrier tests and reads count as operations too, so 0 also proves that a local start
  // leaves the line unopened.
  EXPECT_EQ(fake.link.operations(), 0);
}

// A hang-up while a screen is drawn ends the door when the screen goes to
// the line, before the door waits for a key.
TEST(TerminalOutputCarrier, CarrierLostWhileAScreenIsDrawnEndsAtItsSend) {
  FakeDoor fake;
  fake.StartSession(/*local=*/false);
  fake.link.ClearSent();
  // Set after ClearSent, whose flush could otherwise use up the one send. The carrier falls once
  // the next send has been taken.
  fake.link.DropCarrierAfterSends(1);
  int rows_written = 0;
  bool waited = false;
  const auto code = EndCode([&] {
    for (std::uint8_t row = 1; row <= 24; ++row) {
      WriteAt(fake.door, 1, row, "row");
      ++rows_written;
    }
    GetKey(fake.door);
    waited = true;
  });
  EXPECT_EQ(code, kExitCarrierLost);
  // The 24 rows are only collected, well below the flush size, so the hang-up shows at GetKey's
  // flush. One send per row would have ended the door after the first.
  EXPECT_EQ(rows_written, 24);
  EXPECT_FALSE(waited);
}

TEST(TerminalOutputCarrier, NoCarrierTestWhileSettingUp) {
  FakeDoor fake;
  // The line is dead from the start, so even a send that reports kHungUp must not end the door
  // while setting_up is set.
  fake.link.DropCarrier();
  fake.door.setting_up = true;
  EXPECT_EQ(EndCode([&] {
              WriteText(fake.door, "x");
              FlushRemote(fake.door);
            }),
            std::nullopt);
  fake.door.setting_up = false;
  EXPECT_EQ(EndCode([&] {
              WriteText(fake.door, "x");
              FlushRemote(fake.door);
            }),
            kExitCarrierLost);
}

// What the primitives send is collected and goes to the line at the flush in
// one write: the bytes one send per string gives, in the same order.
TEST(FlushRemoteTest, OneWriteOfTheSameBytes) {
  FakeDoor one_by_one;
  one_by_one.StartSession(/*local=*/false);
  one_by_one.door.collect_remote = false;
  FakeDoor collected;
  collected.StartSession(/*local=*/false);
  const auto draw = [](DoorSession& door) {
    SetColor(door, 14, 1);
    WriteAt(door, 4, 3, "abc");
    ClearToEndOfLine(door);
  };
  one_by_one.link.ClearSent();
  draw(one_by_one.door);
  collected.link.ClearSent();
  draw(collected.door);
  EXPECT_EQ(collected.link.Delivered(), "") << "nothing before the flush";
  FlushRemote(collected.door);
  EXPECT_EQ(collected.link.sends(), std::vector<std::string>{one_by_one.link.Sent()});
  EXPECT_EQ(one_by_one.link.sends().size(), 3u);
  FlushRemote(collected.door);
  EXPECT_EQ(collected.link.sends().size(), 1u) << "nothing collected, nothing sent";
}

// A long drawing goes out in pieces of about kRemoteFlushBytes, never as
// one unbounded buffer.
TEST(FlushRemoteTest, ALongDrawingFlushesByItself) {
  FakeDoor fake;
  fake.StartSession(/*local=*/false);
  fake.link.ClearSent();
  const std::string row(80, 'x');
  for (int i = 0; i < 1000; ++i) WriteText(fake.door, row);
  // At most one buffer of 16384 bytes may be left, so at least 80000 - 16384 = 63616 have gone out
  // before the test flushes anything. Sent below then flushes the rest.
  EXPECT_GE(fake.link.Delivered().size(), 80000u - kRemoteFlushBytes);
  EXPECT_LE(fake.door.remote_pending.size(), kRemoteFlushBytes);
  EXPECT_EQ(fake.link.Sent(), std::string(80000, 'x'));
}

TEST(TerminalOutputTime, OutputAfterTheLimitEndsTheDoorWith104) {
  FakeDoor fake;
  // Local mode sends nothing, yet the limit is still tested. The flag stays set after the first
  // end, so the second primitive ends the door too.
  fake.StartSession(/*local=*/true);
  fake.door.time.limit_reached = true;
  EXPECT_EQ(EndCode([&] { WriteText(fake.door, "x"); }), kExitTimeLimit);
  EXPECT_EQ(EndCode([&] { SetColor(fake.door, 1, 1); }), kExitTimeLimit);
}

}  // namespace
}  // namespace kelvane
