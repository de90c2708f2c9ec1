/*
 * Tests that running the chat program gives the caller and the sysop their screens back exactly as
 * they were. Each test first puts up a list page with a known cursor and colour and stores both
 * pictures, then starts chat through RunChatter or a key, or calls the repaint itself, and
 * compares the result. A fake spawner records the child requests and can act as the chat program;
 * the last test swaps in the real one to see how failing commands are survived.
 */
#include "door/lister/chatter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/lister/list_screen.h"
#include "door/lister/testing/lister_fixture.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"

namespace kelvane {
namespace {

using testing::NumberedFiles;
using testsupport::AnsiScreenModel;

// Holds the pictures taken before chat; ShowList must run first in a test, since the comparisons
// rest on them.
class ChatterTest : public testing::ListerFixture {
 protected:
  // The list screen of a page of files, as the caller and the sysop see it,
  // with the cursor somewhere in the middle in a colour of its own.
  void ShowList(std::string chat_command) {
    // The command goes into the configuration before Start; a test that changes it later has to go
    // through door().config.
    config.chat_command = std::move(chat_command);
    AddArea(NumberedFiles(30));
    Start();
    door().switches.com_port = 1;  // /C2
    door().switches.node_number = 3;
    LoadArea(door(), false, false);
    DrawFrame(door());
    lister().TopLine = 1;
    DrawStatus(door(), StatusPart::kAll);
    DrawPage(door());
    // The empty text only moves the cursor, so position and colour are known values to check after
    // the repaint.
    WriteAt(door(), 40, 12, "");
    SetColor(door(), 14, 1);
    before_ = Caller();
    local_before_ = door().screen.Save();
  }

  const platform::ChildRequest& OnlyChild() {
    // A wrong count is reported but does not stop the helper, so the first request is still
    // fetched.
    EXPECT_EQ(fake->spawner.requests().size(), 1u);
    return fake->spawner.requests().at(0);
  }

  AnsiScreenModel before_;
  platform::ScreenImage local_before_{};
};

TEST_F(ChatterTest, RunsTheChatCommandAndPaintsBothScreensBack) {
  ShowList("CHAT.EXE *C *N");
  bool logo_shown = false;
  // Checked while the child runs, before its output wipes the logo; logo_shown also stays false if
  // no child is started.
  fake->spawner.during = [&](const platform::ChildRequest&) {
    logo_shown = Caller().Contains("Chat time") && LocalRow(13).find("Chat time") != std::string::npos;
    // The chat program writes all over the caller's screen.
    fake->link.Send("\x1b[0m\x1b[2J\x1b[1;1HHello from the sysop\r\n\x1b[1;31;44mred on blue", nullptr);
  };
  RunChatter(door());
  EXPECT_TRUE(logo_shown);
  const platform::ChildRequest& child = OnlyChild();
  EXPECT_EQ(child.program, "/bin/sh");
  EXPECT_EQ(child.args, (std::vector<std::string>{"-c", "CHAT.EXE 2 3"}));
  EXPECT_TRUE(testing::SameWindow(before_, Caller()));
  EXPECT_TRUE(Agree());
  // The last row and last column are left out of the comparison.
  for (int row = 1; row < platform::kScreenRows; ++row) {
    for (int column = 1; column < platform::kScreenColumns; ++column) {
      // Two bytes a cell, character then attribute: column 3 of row 2 is (80 + 2) * 2 = 164, its
      // attribute 165.
      const std::size_t cell = static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2;
      ASSERT_EQ(door().screen.CellAt(column, row).ch, local_before_[cell]) << column << ", " << row;
      ASSERT_EQ(door().screen.CellAt(column, row).attribute, local_before_[cell + 1]) << column << ", " << row;
    }
  }
  EXPECT_EQ(door().screen.CursorX(), 40);
  EXPECT_EQ(door().screen.CursorY(), 12);
  // Background 1 in the high four bits and foreground 14 in the low: 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(door().screen.Attribute(), 0x1E);
  EXPECT_EQ(Caller().cursor_column(), 40);
  EXPECT_EQ(Caller().cursor_row(), 12);
  EXPECT_EQ(Caller().current_attribute(), 0x1E);
}

TEST_F(ChatterTest, TheRepaintSendsAColourOnlyWhereItChanges) {
  ShowList("");
  ClearSent();
  platform::ScreenImage image{};
  for (std::size_t cell = 0; cell < platform::kScreenCells; ++cell) {
    image[cell * 2] = 'a';
    image[cell * 2 + 1] = 0x07;
  }
  image[1] = 0x1F;  // (1, 1) white on blue, the rest light grey
  RepaintScreen(door(), image);
  // Row 1 is one character in the odd colour and 78 in grey, 79 in all; the colour is sent again
  // only at those two changes.
  std::string expected = "\x1b[0;37;40m\x1b[2J\x1b[H\x1b[1;37;44ma\x1b[0;37;40m" + std::string(78, 'a') + "\r\n";
  // The rows that follow need no colour codes, and the 24th and last one sent has no line end.
  for (int row = 2; row <= 23; ++row) expected += std::string(79, 'a') + "\r\n";
  expected += std::string(79, 'a');
  EXPECT_EQ(Sent(), expected);
}

TEST_F(ChatterTest, AltCOnTheSysopsKeyboardRunsTheChatProgram) {
  ShowList("CHAT @ *N");
  // Alt-C is queued ahead of the letter, so GetKey must deal with it internally and return only
  // the x.
  fake->keyboard.Push(platform::ExtendedKey(platform::scan::kAltC));
  fake->keyboard.Type("x");
  EXPECT_EQ(GetKey(door()), 'x');
  // "@" stays as it is in the chat command.
  EXPECT_EQ(OnlyChild().args, (std::vector<std::string>{"-c", "CHAT @ 3"}));
  EXPECT_TRUE(testing::SameWindow(before_, Caller()));
}

TEST_F(ChatterTest, AnEmptyChatCommandStillRunsTheInterpreter) {
  ShowList("");
  door().paths.command_interpreter = "/bin/bash";
  RunChatter(door());
  EXPECT_EQ(OnlyChild().program, "/bin/bash");
  EXPECT_EQ(OnlyChild().args, (std::vector<std::string>{"-c", ""}));
}

TEST_F(ChatterTest, TheDoorCarriesOnWhateverBecomesOfTheChild) {
  struct Case {
    const char* comspec;
    std::string command;
  };
  // In order: a shell that kills itself, a command that is not found, an interpreter path that
  // does not exist, and a DOS style path.
  const std::vector<Case> cases = {
      {nullptr, "kill -KILL $$"},
      {nullptr, "no-such-chat-program-anywhere"},
      {"/nonexistent/shell", "chat"},
      {"C:\\DOS\\COMMAND.COM", "chat"},
  };
  ShowList("");
  platform::ProcessSpawner real;
  door().host.spawner = &real;
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  door().host.console_out_fd = quiet;
  for (const Case& c : cases) {
    door().config.ChatCommand.Set(c.command);
    door().paths.command_interpreter = c.comspec != nullptr ? c.comspec : "";
    // EndCode gives no value when the door did not end, which is what each case expects.
    EXPECT_FALSE(testing::EndCode([&] { RunChatter(door()); })) << c.command;
    // The picture was taken once, before the loop, so each case must restore it for the next.
    EXPECT_TRUE(testing::SameWindow(before_, Caller())) << c.command;
    EXPECT_TRUE(Agree()) << c.command;
  }
  close(quiet);
}

}  // namespace
}  // namespace kelvane
