// The door run the way a Linux BBS of the EleBBS kind runs it: Linux paths
// everywhere (RA is a host directory, no drive mapping), node directories
// <system dir>/node<n>/ with lower-case drop files beside the sysop's
// upper-case ones, the door started with fork and exec in the node
// directory, the caller on standard input and output through a terminal,
// the BBS's door line "/M1 /LIST *X" whose macro expands to an empty word.
// The test plays the BBS: it writes exitinfo.bbs, erases taglist.ra, starts
// the door, and reads both files back afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/session_writer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ScriptedCaller;

constexpr char kLanguage[] =
    "; texts\r\nChat\r\nNo room\r\nNo areas\r\nNo groups\r\nNo help\r\nNo tags\r\nTag list\r\nViewer\r\n"
    "Keyword?\r\nAll scanned\r\nNothing found\r\nDate?\r\nGoodbye now\r\n";

class LinuxBbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.AddArea({.number = 1, .name = "Uploads"},
                   {{.name = "FIRST.ZIP", .size = 4096, .description = {"The first file"}},
                    {.name = "SECOND.ZIP", .size = 2048, .description = {"The second file"}}});
    // The door's directory: the program, its configuration and its language
    // file, which the door finds there although it starts in the node
    // directory.
    testsupport::ConfigSpec config = board_.MatchingConfig();
    config.file_base_dir = (system_dir() / "FILEBASE").string() + "/";
    config.language_file = "KELVANE.TXT";
    board_.SetConfig(door_dir() / "KELVANE.CFG", config);
    board_.Write();
    testsupport::WriteHostFile(door_dir() / "KELVANE.TXT", std::string_view(kLanguage));
    program_ = testsupport::CopyProgram(fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane", door_dir());

    // The node directory as the BBS keeps it: its own files in lower case,
    // the sysop's in upper case, and a TAGLIST.RA an older door left there.
    fs::create_directories(node_dir());
    testsupport::WriteHostFile(node_dir() / "DORINFO1.DEF", std::string_view("sysop's file\r\n"));
    stale_tags_ = testsupport::EncodeTagList({{.name = "STALE.ZIP", .area = 1, .record = 2, .size = 2048}});
    testsupport::WriteHostFile(node_dir() / "TAGLIST.RA", stale_tags_);
    exit_info_.filler = testsupport::Filler::kPattern;
  }

  fs::path system_dir() const { return scratch_.path() / "RA"; }
  fs::path node_dir() const { return system_dir() / "node1"; }
  fs::path door_dir() const { return scratch_.path() / "doors" / "kelvane"; }

  // The BBS's part before a call: exitinfo.bbs written, taglist.ra erased.
  void PrepareCall() {
    written_exit_info_ = testsupport::EncodeExitInfo(exit_info_);
    testsupport::WriteHostFile(node_dir() / "exitinfo.bbs", written_exit_info_);
    fs::remove(node_dir() / "taglist.ra");
    stamp_written_ = fs::last_write_time(node_dir() / "exitinfo.bbs");
  }

  // Starts the door in the node directory on `terminal`, with the BBS's
  // command line.
  void StartDoor(ScriptedCaller& terminal, std::vector<std::pair<std::string, std::string>> env = {}) {
    testsupport::DoorProcessOptions options;
    options.program = program_.string();
    options.args = {"/M1", "/LIST", ""};
    options.working_dir = node_dir().string();
    options.set_env = {{"RA", system_dir().string()}, {"TEMP", (scratch_.path() / "TEMP").string()}};
    options.set_env.insert(options.set_env.end(), env.begin(), env.end());
    options.unset_env = {"KELVANE_DRIVE_C", "KELVANE_CONSOLE"};
    options.stdio_fd = terminal.door_fd();
    ASSERT_TRUE(door_.Start(options));
    terminal.CloseDoorEnd();
  }

  Bytes ExitInfoBack() const { return testsupport::ReadHostFile(node_dir() / "exitinfo.bbs"); }

  // The record came back whole, stamped so that a BBS comparing stamps at
  // DOS's two seconds sees it written.
  void ExpectExitInfoWrittenBack() {
    EXPECT_EQ(ExitInfoBack().size(), written_exit_info_.size());
    EXPECT_GE(fs::last_write_time(node_dir() / "exitinfo.bbs"), stamp_written_ + std::chrono::seconds(2));
    EXPECT_FALSE(fs::exists(node_dir() / "EXITINFO.BBS"));
  }

  testsupport::ScratchDir scratch_{"linux-bbs"};
  testsupport::BoardBuilder board_{scratch_.path()};
  testsupport::ExitInfoSpec exit_info_;
  Bytes written_exit_info_;
  Bytes stale_tags_;
  fs::file_time_type stamp_written_;
  fs::path program_;
  testsupport::DoorProcess door_;
};

// A caller tags a file and quits: the BBS finds the tag in taglist.ra, the
// case of its exitinfo.bbs, and the record back; the stale TAGLIST.RA was
// neither the caller's tags at the start nor written over.
TEST_F(LinuxBbsTest, ACallTagsIntoTheBbssOwnTagList) {
  PrepareCall();
  ScriptedCaller caller(testsupport::CallerConnection::kPty);
  StartDoor(caller);
  ASSERT_TRUE(caller.WaitForScreenText("QUIT")) << door_.StandardError() << caller.screen().ToString();
  EXPECT_NE(caller.screen().Row(1).find("[0    ] kb in [0  ] files tagged"), std::string::npos)
      << caller.screen().Row(1);
  caller.Send("f\r");
  ASSERT_TRUE(caller.WaitForScreenText("[4    ] kb in [1  ] files tagged")) << caller.screen().ToString();
  caller.Send("q");
  EXPECT_EQ(door_.Wait(caller), 0) << door_.StandardError();

  EXPECT_EQ(testsupport::ReadHostFile(node_dir() / "taglist.ra"),
            testsupport::EncodeTagList({testsupport::TagSpecFor(board_.areas()[0].files[0], 1, 1)}));
  EXPECT_EQ(testsupport::ReadHostFile(node_dir() / "TAGLIST.RA"), stale_tags_);
  ExpectExitInfoWrittenBack();
  // The minutes may have moved by one in a slow run; every other byte is as written.
  Bytes back = ExitInfoBack();
  Bytes expected = written_exit_info_;
  for (const std::size_t offset : {721u, 722u, 1293u, 1294u}) back[offset] = expected[offset] = 0;
  EXPECT_EQ(back, expected);
}

// The BBS resets the node (SIGTERM) during a call: the door ends through its
// exit routine as on a hang-up, and the record comes back.
TEST_F(LinuxBbsTest, AResetNodeEndsLikeAHangUpAndWritesBack) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    PrepareCall();
    ScriptedCaller caller(testsupport::CallerConnection::kPty);
    StartDoor(caller);
    ASSERT_TRUE(caller.WaitForScreenText("QUIT")) << door_.StandardError();
    ASSERT_TRUE(door_.Signal(signal_number));
    EXPECT_EQ(door_.Wait(caller), 101);
    EXPECT_FALSE(door_.ended_by_signal());
    EXPECT_NE(door_.StandardError().find("Error: Carrier lost"), std::string::npos) << door_.StandardError();
    ExpectExitInfoWrittenBack();
  }
}

// A local logon (BaudRate 0) on the terminal the BBS started the door on:
// that terminal is the sysop's, drawn on and read from at once.
TEST_F(LinuxBbsTest, ALocalLogonGivesTheSysopTheTerminal) {
  exit_info_.baud_rate = 0;
  PrepareCall();
  ScriptedCaller sysop(testsupport::CallerConnection::kPty);
  StartDoor(sysop, {{"TERM", "xterm"}});
  ASSERT_TRUE(sysop.WaitForBytes("QUIT")) << door_.StandardError();
  sysop.Send("q");
  EXPECT_EQ(door_.Wait(sysop), 0) << door_.StandardError();
  ExpectExitInfoWrittenBack();
}

// With a sysop terminal the closing screen goes with the terminal's
// alternate screen; its error line is written to standard error as well.
TEST_F(LinuxBbsTest, TheErrorLineOutlastsTheSysopsTerminal) {
  PrepareCall();
  fs::remove(system_dir() / "FILES.RA");
  ScriptedCaller caller(testsupport::CallerConnection::kPty);
  ScriptedCaller sysop(testsupport::CallerConnection::kPty);
  StartDoor(caller, {{"TERM", "xterm"}, {"KELVANE_CONSOLE", sysop.terminal_path()}});
  EXPECT_EQ(door_.Wait({&caller, &sysop}), 199);
  EXPECT_NE(sysop.received().find("Unable to open FILES.RA"), std::string::npos) << "the closing screen";
  EXPECT_NE(door_.StandardError().find("Error: Unable to open FILES.RA\n"), std::string::npos) << door_.StandardError();
  ExpectExitInfoWrittenBack();
}

// A door killed while it wrote exitinfo.bbs or taglist.ra back left its
// temporary files: the next door in the node directory removes those, and
// nothing else that only looks like them.
TEST_F(LinuxBbsTest, TheStartRemovesStaleTemporaryFilesOfTheDoorsOwnNaming) {
  PrepareCall();
  const std::vector<std::string> stale = {".exitinfo.bbs.Ab12Cd", ".taglist.ra.x9Y8z7"};
  const fs::path outside = scratch_.path() / "outside.bbs";
  testsupport::WriteHostFile(outside, std::string_view("not the door's"));
  const std::vector<std::string> kept = {
      ".exitinfo.bbs.Ab12",      // too short a suffix
      ".exitinfo.bbs.Ab12C!",    // not letters and digits
      "exitinfo.bbs.Ab12Cd",     // no leading dot
      ".dorinfo1.def.Ab12Cd",    // another file's
      ".taglist.ra.Ab12Cd.bak",  // more behind it
      ".exitinfo.bbs.L1nk00",    // a link, not the door's file
      ".taglist.ra.D1r2c3",      // a directory
  };
  for (const std::string& name : stale) testsupport::WriteHostFile(node_dir() / name, std::string_view("half"));
  for (const std::string& name : kept) {
    if (name == ".exitinfo.bbs.L1nk00") {
      fs::create_symlink(outside, node_dir() / name);
    } else if (name == ".taglist.ra.D1r2c3") {
      fs::create_directory(node_dir() / name);
    } else {
      testsupport::WriteHostFile(node_dir() / name, std::string_view("keep"));
    }
  }
  // Elsewhere even a name of the door's own is left alone.
  testsupport::WriteHostFile(door_dir() / ".exitinfo.bbs.Ab12Cd", std::string_view("keep"));

  ScriptedCaller caller(testsupport::CallerConnection::kPty);
  StartDoor(caller);
  ASSERT_TRUE(caller.WaitForScreenText("QUIT")) << door_.StandardError();
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(node_dir() / name)) << name;
  caller.Send("q");
  EXPECT_EQ(door_.Wait(caller), 0) << door_.StandardError();
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(node_dir() / name))) << name;
  EXPECT_EQ(fs::file_size(outside), std::string_view("not the door's").size()) << "the link's target";
  EXPECT_TRUE(fs::exists(door_dir() / ".exitinfo.bbs.Ab12Cd"));
  ExpectExitInfoWrittenBack();
}

}  // namespace
