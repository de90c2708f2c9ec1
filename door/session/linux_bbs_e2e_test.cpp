// The door run the way a Linux BBS of the EleBBS kind runs it
// (testsupport/elebbs.h): Linux paths everywhere, the system directory in
// ELEBBS and no RA or TEMP, node directories <system dir>/node<n>/ with
// lower-case drop files beside the sysop's upper-case ones, the door started
// with fork and exec in the node directory, the caller on standard input and
// output through a terminal, the BBS's door line "/M1 /LIST *X" whose macro
// expands to an empty word, and a BBS that erases exitinfo.bbs as soon as
// the caller hangs up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/elebbs.h"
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
    bbs_.AddArea(1, "Uploads", "UPLOADS",
                 {{.name = "FIRST.ZIP", .size = 4096, .description = {"The first file"}},
                  {.name = "SECOND.ZIP", .size = 2048, .description = {"The second file"}}});
    bbs_.Install(fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane", kLanguage);

    // The node directory as the BBS keeps it: its own files in lower case,
    // the sysop's in upper case, and a TAGLIST.RA an older door left there.
    fs::create_directories(bbs_.NodeDir(1));
    testsupport::WriteHostFile(bbs_.NodeDir(1) / "DORINFO1.DEF", std::string_view("sysop's file\r\n"));
    stale_tags_ = testsupport::EncodeTagList({{.name = "STALE.ZIP", .area = 1, .record = 2, .size = 2048}});
    testsupport::WriteHostFile(bbs_.NodeDir(1) / "TAGLIST.RA", stale_tags_);
    caller_.filler = testsupport::Filler::kPattern;
  }

  Bytes ExitInfoBack(int node = 1) const { return testsupport::ReadHostFile(bbs_.ExitInfoFile(node)); }

  // The record came back whole, stamped so that a BBS comparing stamps at
  // DOS's two seconds sees it written.
  void ExpectExitInfoWrittenBack() {
    EXPECT_EQ(ExitInfoBack().size(), bbs_.written_exit_info().size());
    EXPECT_GE(fs::last_write_time(bbs_.ExitInfoFile(1)), bbs_.written_stamp() + std::chrono::seconds(2));
    EXPECT_FALSE(fs::exists(bbs_.NodeDir(1) / "EXITINFO.BBS"));
  }

  // `back` as written but for the minutes, which may have moved by one in
  // a slow run.
  static void ExpectSameButTheMinutes(Bytes back, Bytes expected) {
    for (const std::size_t offset : {721u, 722u, 1293u, 1294u}) back[offset] = expected[offset] = 0;
    EXPECT_EQ(back, expected);
  }

  testsupport::ScratchDir scratch_{"linux-bbs"};
  testsupport::EleBbs bbs_{scratch_.path()};
  testsupport::ExitInfoSpec caller_;
  Bytes stale_tags_;
  testsupport::DoorProcess door_;
};

// A caller tags a file and quits: the BBS finds the tag in taglist.ra, the
// case of its exitinfo.bbs, and the record back; the stale TAGLIST.RA was
// neither the caller's tags at the start nor written over.
TEST_F(LinuxBbsTest, ACallTagsIntoTheBbssOwnTagList) {
  bbs_.LogOn(1, caller_);
  ScriptedCaller caller(testsupport::CallerConnection::kPty);
  ASSERT_TRUE(bbs_.StartDoor(1, door_, caller));
  ASSERT_TRUE(caller.WaitForScreenText("QUIT")) << door_.StandardError() << caller.screen().ToString();
  EXPECT_NE(caller.screen().Row(1).find("[0    ] kb in [0  ] files tagged"), std::string::npos)
      << caller.screen().Row(1);
  caller.Send("f\r");
  ASSERT_TRUE(caller.WaitForScreenText("[4    ] kb in [1  ] files tagged")) << caller.screen().ToString();
  caller.Send("q");
  EXPECT_EQ(door_.Wait(caller), 0) << door_.StandardError();

  EXPECT_EQ(testsupport::ReadHostFile(bbs_.TagListFile(1)),
            testsupport::EncodeTagList({testsupport::TagSpecFor(bbs_.board().areas()[0].files[0], 1, 1)}));
  EXPECT_EQ(testsupport::ReadHostFile(bbs_.NodeDir(1) / "TAGLIST.RA"), stale_tags_);
  ExpectExitInfoWrittenBack();
  ExpectSameButTheMinutes(ExitInfoBack(), bbs_.written_exit_info());
}

// The caller hangs up; EleBBS logs him off at once and erases exitinfo.bbs
// before the door has written it back, then the next caller logs on to the
// node. The door never makes an EXITINFO.BBS of its own: the next session
// reads the BBS's fresh file, and the log has both sessions.
TEST_F(LinuxBbsTest, AfterAHangUpTheNextCallerOnTheNodeGetsHisOwnSession) {
  caller_.user_name = "First Caller";
  caller_.minutes_left = 5;
  bbs_.LogOn(1, caller_);
  {
    ScriptedCaller first(testsupport::CallerConnection::kPty);
    ASSERT_TRUE(bbs_.StartDoor(1, door_, first));
    ASSERT_TRUE(first.WaitForScreenText("QUIT")) << door_.StandardError();
    first.Send("f\r");
    ASSERT_TRUE(first.WaitForScreenText("[1  ] files tagged")) << first.screen().ToString();
    bbs_.HangUp(1, first);
    EXPECT_EQ(door_.Wait(), 101) << door_.StandardError();
  }
  EXPECT_FALSE(fs::exists(bbs_.ExitInfoFile(1)));
  EXPECT_FALSE(fs::exists(bbs_.NodeDir(1) / "EXITINFO.BBS"));
  EXPECT_FALSE(fs::exists(bbs_.TagListFile(1)));

  testsupport::ExitInfoSpec next = caller_;
  next.user_name = "Next Caller";
  next.minutes_left = 50;
  bbs_.LogOn(1, next);
  testsupport::DoorProcess second_door;
  ScriptedCaller second(testsupport::CallerConnection::kPty);
  ASSERT_TRUE(bbs_.StartDoor(1, second_door, second));
  ASSERT_TRUE(second.WaitForScreenText("[0  ] files tagged")) << second.screen().ToString();
  second.Send("q");
  EXPECT_EQ(second_door.Wait(second), 0) << second_door.StandardError();
  ExpectExitInfoWrittenBack();
  ExpectSameButTheMinutes(ExitInfoBack(), bbs_.written_exit_info());
  EXPECT_EQ(testsupport::ReadHostFile(bbs_.TagListFile(1)), testsupport::EncodeTagList({}));
  for (const fs::directory_entry& entry : fs::directory_iterator(bbs_.NodeDir(1))) {
    EXPECT_NE(entry.path().filename(), "EXITINFO.BBS") << "made anew";
  }

  const std::vector<std::string> log = bbs_.LogLines();
  ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
  EXPECT_EQ(log[0].rfind("node 1 start \"/M1 /LIST\": First Caller, remote on standard input and output, 5 minutes "
                         "left",
                         0),
            0u)
      << log[0];
  EXPECT_EQ(log[1], "node 1 " + bbs_.ExitInfoFile(1).string() +
                        " was taken away while the door ran (the BBS has gone on): the record was not written back");
  EXPECT_EQ(log[2].rfind("node 1 end 101 (carrier lost): First Caller, ", 0), 0u) << log[2];
  EXPECT_NE(log[2].find(", 1 file tagged (not handed to the BBS): Carrier lost"), std::string::npos) << log[2];
  EXPECT_EQ(log[3].rfind("node 1 start \"/M1 /LIST\": Next Caller, remote on standard input and output, 50 minutes "
                         "left",
                         0),
            0u)
      << log[3];
  EXPECT_EQ(log[4].rfind("node 1 end 0 (normal end): Next Caller, ", 0), 0u) << log[4];
}

// The BBS resets the node (SIGTERM) during a call: the door ends through its
// exit routine as on a hang-up, and the record comes back.
TEST_F(LinuxBbsTest, AResetNodeEndsLikeAHangUpAndWritesBack) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    bbs_.LogOn(1, caller_);
    ScriptedCaller caller(testsupport::CallerConnection::kPty);
    testsupport::DoorProcess door;
    ASSERT_TRUE(bbs_.StartDoor(1, door, caller));
    ASSERT_TRUE(caller.WaitForScreenText("QUIT")) << door.StandardError();
    ASSERT_TRUE(door.Signal(signal_number));
    EXPECT_EQ(door.Wait(caller), 101);
    EXPECT_FALSE(door.ended_by_signal());
    EXPECT_NE(door.StandardError().find("Error: Carrier lost"), std::string::npos) << door.StandardError();
    ExpectExitInfoWrittenBack();
  }
}

// A local logon (BaudRate 0) on the terminal the BBS started the door on:
// that terminal is the sysop's, drawn on and read from at once.
TEST_F(LinuxBbsTest, ALocalLogonGivesTheSysopTheTerminal) {
  caller_.baud_rate = 0;
  bbs_.LogOn(1, caller_);
  ScriptedCaller sysop(testsupport::CallerConnection::kPty);
  ASSERT_TRUE(bbs_.StartDoor(1, door_, sysop, {{"TERM", "xterm"}}));
  ASSERT_TRUE(sysop.WaitForBytes("QUIT")) << door_.StandardError();
  sysop.Send("q");
  EXPECT_EQ(door_.Wait(sysop), 0) << door_.StandardError();
  ExpectExitInfoWrittenBack();
}

// With a sysop terminal the closing screen goes with the terminal's
// alternate screen; its error line is written to standard error as well.
TEST_F(LinuxBbsTest, TheErrorLineOutlastsTheSysopsTerminal) {
  bbs_.LogOn(1, caller_);
  fs::remove(bbs_.system_dir() / "FILES.RA");
  ScriptedCaller caller(testsupport::CallerConnection::kPty);
  ScriptedCaller sysop(testsupport::CallerConnection::kPty);
  ASSERT_TRUE(bbs_.StartDoor(1, door_, caller, {{"TERM", "xterm"}, {"KELVANE_CONSOLE", sysop.terminal_path()}}));
  EXPECT_EQ(door_.Wait({&caller, &sysop}), 199);
  EXPECT_NE(sysop.received().find("Unable to open FILES.RA"), std::string::npos) << "the closing screen";
  EXPECT_NE(door_.StandardError().find("Error: Unable to open FILES.RA\n"), std::string::npos) << door_.StandardError();
  ExpectExitInfoWrittenBack();
  const std::vector<std::string> log = bbs_.LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(
      log.back().find(": Unable to open FILES.RA (" + (bbs_.system_dir() / "FILES.RA").string() + ": File not found)"),
      std::string::npos)
      << log.back();
}

// A door killed while it wrote exitinfo.bbs or taglist.ra back left its
// temporary files: the next door in the node directory removes those, and
// nothing else that only looks like them.
TEST_F(LinuxBbsTest, TheStartRemovesStaleTemporaryFilesOfTheDoorsOwnNaming) {
  bbs_.LogOn(1, caller_);
  const fs::path node = bbs_.NodeDir(1);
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
  for (const std::string& name : stale) testsupport::WriteHostFile(node / name, std::string_view("half"));
  for (const std::string& name : kept) {
    if (name == ".exitinfo.bbs.L1nk00") {
      fs::create_symlink(outside, node / name);
    } else if (name == ".taglist.ra.D1r2c3") {
      fs::create_directory(node / name);
    } else {
      testsupport::WriteHostFile(node / name, std::string_view("keep"));
    }
  }
  // Elsewhere even a name of the door's own is left alone.
  testsupport::WriteHostFile(bbs_.door_dir() / ".exitinfo.bbs.Ab12Cd", std::string_view("keep"));

  ScriptedCaller caller(testsupport::CallerConnection::kPty);
  ASSERT_TRUE(bbs_.StartDoor(1, door_, caller));
  ASSERT_TRUE(caller.WaitForScreenText("QUIT")) << door_.StandardError();
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(node / name)) << name;
  caller.Send("q");
  EXPECT_EQ(door_.Wait(caller), 0) << door_.StandardError();
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(fs::symlink_status(node / name))) << name;
  EXPECT_EQ(fs::file_size(outside), std::string_view("not the door's").size()) << "the link's target";
  EXPECT_TRUE(fs::exists(bbs_.door_dir() / ".exitinfo.bbs.Ab12Cd"));
  ExpectExitInfoWrittenBack();
}

// EleBBS sets neither RA nor TEMP (nor does every system set TMPDIR): the
// door finds the board through ELEBBS, extracts below the system's
// temporary directory, and runs as a user other than root, the way a board
// runs it.
class LinuxBbsViewTest : public LinuxBbsTest {
 protected:
  void SetUp() override {
    const Bytes zip = testsupport::MakeZipWithZip({{"README.TXT", "Inside the archive\r\n"}});
    if (zip.empty()) GTEST_SKIP() << "zip is not installed";
    bbs_.AddArea(2, "Archives", "ARCHIVES",
                 {{.name = "NOTES.ZIP", .description = {"Notes"}, .content = std::string(zip.begin(), zip.end())}});
    LinuxBbsTest::SetUp();
  }
};

TEST_F(LinuxBbsViewTest, ASessionWithoutRaOrTempListsViewsAnArchiveEntryAndEndsNormally) {
  // A node number of this test's own: the system's temporary directory is
  // shared with every other door on the machine.
  const int node = 1000 + static_cast<int>(::getpid() % 30000);
  caller_.file_area = 2;
  bbs_.LogOn(node, caller_);
  bbs_.UseTheSystemsTemporaryDirectory();
  std::optional<std::pair<uid_t, gid_t>> user;
  if (::geteuid() == 0) user = std::pair<uid_t, gid_t>{65534, 65534};
  ScriptedCaller caller(testsupport::CallerConnection::kPty);
  ASSERT_TRUE(bbs_.StartDoor(node, door_, caller, {}, user));
  ASSERT_TRUE(caller.WaitForScreenText("NOTES.ZIP")) << door_.StandardError() << caller.screen().ToString();
  caller.Send("v\r");
  ASSERT_TRUE(caller.WaitForScreenText("README.TXT")) << caller.screen().ToString();
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForScreenText("Inside the archive")) << caller.screen().ToString();
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForScreenText("README.TXT")) << caller.screen().ToString();
  caller.Send("q");
  ASSERT_TRUE(caller.WaitForScreenText("QUIT")) << caller.screen().ToString();
  caller.Send("q");
  EXPECT_EQ(door_.Wait(caller), 0) << door_.StandardError();
  EXPECT_FALSE(fs::exists(fs::path(P_tmpdir) / ("KVL" + std::to_string(node)))) << "removed at the end";
  if (user) {
    struct stat log_info {};
    ASSERT_EQ(::stat(bbs_.log_file().c_str(), &log_info), 0);
    EXPECT_EQ(log_info.st_uid, user->first) << "the door ran as the board's user";
  }
  const std::vector<std::string> log = bbs_.LogLines();
  ASSERT_EQ(log.size(), 2u) << ::testing::PrintToString(log);
  EXPECT_NE(
      log[0].find("temporary directory " + std::string(P_tmpdir) + " (the system's; TEMP and TMPDIR are not set)"),
      std::string::npos)
      << log[0];
  EXPECT_NE(log[1].find("end 0 (normal end)"), std::string::npos) << log[1];
}

}  // namespace
