// The real door binary in its LIST mode, driven by a scripted caller over a
// socket pair: paging, tagging, the tag list, the help screen and the end,
// then TAGLIST.RA and EXITINFO.BBS as the BBS finds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/lister/testing/lister_fixture.h"
#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/system_cp437.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ScriptedCaller;
using testsupport::TagSpec;

constexpr char kHelp[] =
    "~Help page one~\r\n"
    "Keys: M, B, F, T, ?, Q\r\n"
    "\x01~Help page two~\r\n"
    "The end of the help\r\n";

class ListerEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exit_info_.filler = testsupport::Filler::kPattern;
    exit_info_.download_limit = 500;
    files_ = kelvane::testing::NumberedFiles(25, 4096);
    files_[0].text_72 = "Sysop";
    files_[0].byte_71 = 2;
    files_[0].word_168 = 321;
    // FILE1.ZIP is a text on disk, for the viewer.
    std::string text;
    for (int line = 1; text.size() < 4096; ++line) text += "Line " + std::to_string(line) + " of a text\r\n";
    files_[0].content = text.substr(0, 4096);
    testsupport::AreaSpec area;
    area.number = 1;
    area.name = "Utilities";
    area.path = "C:\\FILES\\UTILS\\";
    board_.AddArea(area, files_);
    board_.SetTagList({TagSpec{.name = "EARLIER.ZIP", .area = 5, .record = 9, .size = 2048}});
    board_.SetExitInfo(exit_info_);
    const fs::path doors = scratch_.path() / "DOORS";
    testsupport::ConfigSpec config = board_.MatchingConfig();
    config.external_viewer = "";  // the door's own viewer
    board_.SetConfig(doors / "KELVANE.CFG", config);
    board_.Write();
    testsupport::WriteHostFile(doors / "KELVANE.TXT", kelvane::testing::kListerTexts);
    testsupport::WriteHostFile(doors / "KELVANE.NFO", std::string_view(kHelp));
    program_ = testsupport::CopyProgram(fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane", doors);
    written_exit_info_ = testsupport::EncodeExitInfo(exit_info_);
  }

  void Start() { StartWith(caller_, {"/LIST"}); }

  // The door with these words and the caller's connection on its H switch.
  void StartWith(ScriptedCaller& caller, std::vector<std::string> words) {
    testsupport::DoorProcessOptions options;
    options.program = program_.string();
    options.args = std::move(words);
    options.args.push_back("/H" + std::to_string(caller.door_fd()));
    options.working_dir = (scratch_.path() / "DOORS").string();
    options.set_env = board_.Environment();
    options.set_env.emplace_back("KELVANE_CONSOLE", "none");
    options.keep_fd = caller.door_fd();
    ASSERT_TRUE(door_.Start(options));
    caller.CloseDoorEnd();
  }

  // Sends keys and waits until the caller's screen shows `text`.
  void Press(std::string_view keys, std::string_view text) {
    caller_.Send(keys);
    ASSERT_TRUE(caller_.WaitForScreenText(text)) << "after " << keys << ":\n" << caller_.screen().ToString();
  }

  std::string Row(int row) { return caller_.screen().TrimmedRow(row); }

  testsupport::ScratchDir scratch_{"lister-e2e"};
  testsupport::BoardBuilder board_{scratch_.path()};
  testsupport::ExitInfoSpec exit_info_;
  std::vector<testsupport::FileSpec> files_;
  Bytes written_exit_info_;
  fs::path program_;
  ScriptedCaller caller_;
  testsupport::DoorProcess door_;
};

TEST_F(ListerEndToEndTest, ACallerPagesTagsReviewsReadsTheHelpAndQuits) {
  Start();
  ASSERT_TRUE(caller_.WaitForScreenText("QUIT"));
  EXPECT_EQ(Row(1).substr(3, 9), "Utilities");
  EXPECT_NE(Row(1).find("[2    ] kb in [1  ] files tagged [498  ] kb left"), std::string::npos);
  EXPECT_EQ(Row(4).substr(0, 11), "  FILE1.ZIP");

  // MORE and BACK.
  Press("m", "[end of area]");
  EXPECT_EQ(Row(4).substr(0, 12), "  FILE20.ZIP");
  Press("b", "FILE19.ZIP");
  EXPECT_EQ(Row(22).substr(0, 12), "  FILE19.ZIP");
  // PgDn as xterm sends it, PgUp as an ANSI-BBS terminal does.
  Press("\x1b[6~", "[end of area]");
  EXPECT_EQ(Row(4).substr(0, 12), "  FILE20.ZIP");
  Press("\x1b[V", "FILE19.ZIP");

  // FLAG: tag FILE1 and FILE2, then take FILE2's tag away again.
  Press("f\r", "[6    ] kb in [2  ] files tagged [494  ] kb left");
  EXPECT_EQ(Row(4).substr(0, 15), "  FILE1.ZIP   !");
  Press("\r", "[10   ] kb in [3  ] files tagged [490  ] kb left");
  Press(std::string(ScriptedCaller::Up()) + "\r", "[6    ] kb in [2  ] files tagged [494  ] kb left");
  EXPECT_EQ(Row(5).substr(0, 15), "  FILE2.ZIP    ");

  // The tag list: the newest first; remove the earlier tag at the bottom.
  Press("t", "EARLIER.ZIP");
  EXPECT_EQ(Row(22), "  Up/Down, D deletes, Enter returns");
  EXPECT_EQ(Row(4).substr(0, 11), "  FILE1.ZIP");
  EXPECT_EQ(Row(5).substr(0, 13), "  EARLIER.ZIP");
  Press(std::string(ScriptedCaller::Down()) + "d", "[4    ] kb in [1  ] files tagged [496  ] kb left");
  Press("\r", "FILE19.ZIP");
  EXPECT_EQ(Row(4).substr(0, 15), "  FILE1.ZIP   !");

  // The help, two pages, then the page again.
  Press("?", "Help page one");
  Press(" ", "Help page two");
  Press(" ", "FILE19.ZIP");

  Press("q", "Goodbye now");
  EXPECT_EQ(door_.Wait(caller_), 0);
  EXPECT_TRUE(caller_.WaitForClose());

  const fs::path session = board_.SessionHostDir(0);
  EXPECT_EQ(testsupport::ReadHostFile(session / "TAGLIST.RA"),
            testsupport::EncodeTagList({testsupport::TagSpecFor(board_.areas()[0].files[0], 1, 1)}));

  // EXITINFO.BBS: every byte as it came, the minutes as the session counted them.
  const Bytes back = testsupport::ReadHostFile(session / "EXITINFO.BBS");
  ASSERT_EQ(back.size(), written_exit_info_.size());
  const int used = static_cast<std::int16_t>(testsupport::GetU16(back, 721)) - exit_info_.minutes_used;
  EXPECT_GE(used, 0);
  EXPECT_LE(used, 1);
  EXPECT_EQ(testsupport::GetU16(back, 1293), exit_info_.minutes_left - used);
  Bytes expected = written_exit_info_;
  testsupport::PutI16(expected, 721, static_cast<std::int16_t>(exit_info_.minutes_used + used));
  testsupport::PutU16(expected, 1293, static_cast<std::uint16_t>(exit_info_.minutes_left - used));
  EXPECT_EQ(back, expected);
}

// On a terminal whose own background is white (xterm's stock colours) the
// door's screens are black everywhere on rows 1 to 24: no cell is left in
// the terminal's background, on the list, a page further, the tag list,
// the help, the text view or the goodbye; and the door leaves the terminal
// in its own colours when it ends.
TEST_F(ListerEndToEndTest, OnAWhiteTerminalNoCellKeepsTheTerminalsBackground) {
  const auto expect_all_painted = [this](const char* where) {
    int unpainted = 0;
    for (int row = 1; row <= 24; ++row) {
      for (int column = 1; column <= 80; ++column) {
        if (caller_.screen().At(column, row).default_background) ++unpainted;
      }
    }
    EXPECT_EQ(unpainted, 0) << where << ":\n" << caller_.screen().ToString();
  };
  Start();
  ASSERT_TRUE(caller_.WaitForScreenText("QUIT"));
  expect_all_painted("the list");
  Press("m", "[end of area]");
  expect_all_painted("the next page");
  Press("b", "FILE19.ZIP");
  Press("f\r", "[6    ] kb in [2  ] files tagged");
  Press("t", "EARLIER.ZIP");
  expect_all_painted("the tag list");
  Press("\r", "FILE19.ZIP");
  Press("?", "Help page one");
  expect_all_painted("the help");
  Press(" ", "Help page two");
  Press(" ", "FILE19.ZIP");
  Press("v\r", "Line 1 of a text");
  expect_all_painted("the text view");
  Press("\x1b", "-ENTER-");
  expect_all_painted("the end of the text view");
  Press("\r", "QUIT");
  expect_all_painted("the list after the view");
  Press("q", "Goodbye now");
  EXPECT_EQ(door_.Wait(caller_), 0);
  EXPECT_TRUE(caller_.WaitForClose());
  expect_all_painted("the goodbye");
  EXPECT_TRUE(caller_.screen().in_default_colours()) << "the terminal is left in its own colours";
}

// With /UTF8 a UTF-8 terminal shows the list: everything the door sends is
// UTF-8 of CP437 characters.
TEST_F(ListerEndToEndTest, AUtf8CallerReadsTheList) {
  ScriptedCaller caller(testsupport::CallerConnection::kSocketPair, testsupport::AnsiScreenModel::Charset::kUtf8);
  StartWith(caller, {"/LIST", "/UTF8"});
  ASSERT_TRUE(caller.WaitForScreenText("QUIT"));
  EXPECT_EQ(caller.screen().TrimmedRow(4).substr(0, 11), "  FILE1.ZIP");
  caller.Send("q");
  ASSERT_TRUE(caller.WaitForScreenText("Goodbye now"));
  EXPECT_EQ(door_.Wait(caller), 0);
  EXPECT_TRUE(testsupport::SystemUtf8ToCp437(caller.received()).has_value());
  EXPECT_NE(caller.received().find("█"), std::string::npos) << "the bars' blocks in UTF-8";
}

TEST_F(ListerEndToEndTest, HangingUpInTheListLeavesTheTagListAsItWas) {
  const Bytes before = testsupport::ReadHostFile(board_.SessionHostDir(0) / "TAGLIST.RA");
  Start();
  Press("f\r", "[6    ] kb in [2  ]");
  caller_.HangUp();
  EXPECT_EQ(door_.Wait(caller_), 101);
  EXPECT_EQ(testsupport::ReadHostFile(board_.SessionHostDir(0) / "TAGLIST.RA"), before);
}

}  // namespace
