// End-to-end runs of the real door binary (and of kvprobe, the session with
// a test mode that echoes keys and edits a line) on a board written by the
// fixture writers, driven over a socket pair by the scripted caller. The
// door's LIST mode waits on its menu until the caller quits with Q.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

constexpr char kLanguage[] = "; texts\r\nChat\r\nNo room\r\n";

class DoorEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override { exit_info_.filler = testsupport::Filler::kPattern; }

  // Writes the board and puts a copy of `program` in C:\DOORS with its
  // configuration and the language file (looked for in the current
  // directory, which is C:\DOORS).
  void WriteBoard(const fs::path& program, bool with_exit_info = true) {
    if (with_exit_info) board_.SetExitInfo(exit_info_);
    const fs::path doors = scratch_.path() / "DOORS";
    testsupport::ConfigSpec config = board_.MatchingConfig();
    const std::string name = program.filename().string();
    std::string upper;
    for (char c : name) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    board_.SetConfig(doors / (upper.substr(0, 8) + ".CFG"), config);
    board_.Write();
    testsupport::WriteHostFile(doors / "KELVANE.TXT", std::string_view(kLanguage));
    program_ = testsupport::CopyProgram(program, doors);
    written_exit_info_ = testsupport::EncodeExitInfo(exit_info_);
  }

  testsupport::DoorProcessOptions Options(std::vector<std::string> args) {
    testsupport::DoorProcessOptions options;
    options.program = program_.string();
    options.args = std::move(args);
    options.working_dir = (scratch_.path() / "DOORS").string();
    options.set_env = board_.Environment();
    options.set_env.emplace_back("KELVANE_CONSOLE", "none");
    // A variable of the test's own takes the board's place.
    for (const auto& [name, value] : extra_env_) {
      std::erase_if(options.set_env, [&name](const auto& entry) { return entry.first == name; });
    }
    options.set_env.insert(options.set_env.end(), extra_env_.begin(), extra_env_.end());
    return options;
  }

  // Starts the program with the caller's end handed over as /H<n>.
  void StartOnSocket(std::vector<std::string> args) { StartOn(caller_, door_, std::move(args)); }
  void StartOn(testsupport::ScriptedCaller& caller, testsupport::DoorProcess& door, std::vector<std::string> args) {
    args.push_back("/H" + std::to_string(caller.door_fd()));
    testsupport::DoorProcessOptions options = Options(std::move(args));
    options.keep_fd = caller.door_fd();
    ASSERT_TRUE(door.Start(options));
    caller.CloseDoorEnd();
  }

  int RunWithoutCaller(std::vector<std::string> args) {
    EXPECT_TRUE(door_.Start(Options(std::move(args))));
    return door_.Wait(caller_).value_or(-1);
  }

  Bytes ExitInfoNow() { return testsupport::ReadHostFile(board_.SessionHostDir(0) / "EXITINFO.BBS"); }

  static fs::path Kelvane() { return fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane"; }
  static fs::path Probe() { return fs::path(KELVANE_BINARY_DIR) / "tests" / "kvprobe"; }

  testsupport::ScratchDir scratch_{"door-e2e"};
  testsupport::BoardBuilder board_{scratch_.path()};
  testsupport::ExitInfoSpec exit_info_;
  Bytes written_exit_info_;
  std::vector<std::pair<std::string, std::string>> extra_env_;
  fs::path program_;
  testsupport::ScriptedCaller caller_;
  testsupport::DoorProcess door_;
};

TEST_F(DoorEndToEndTest, NoWordWritesTheUsageToStandardErrorAndEndsWithZero) {
  WriteBoard(Kelvane());
  EXPECT_EQ(RunWithoutCaller({}), 0);
  const std::string log = door_.StandardError();
  EXPECT_NE(log.find("Usage:\n  KELVANE /[C#|M#|L|KEYWORD|LIST|NEWFILES|COMBI]\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  EXPECT_EQ(ExitInfoNow(), written_exit_info_);
}

// A log that cannot be opened stops nothing: one line on standard error
// says which file and why, and the door runs as it would.
TEST_F(DoorEndToEndTest, ALogThatCannotBeOpenedCostsOneLineOnStandardError) {
  WriteBoard(Kelvane());
  const fs::path log = scratch_.path() / "no-such-dir" / "KELVANE.LOG";
  extra_env_ = {{"KELVANE_LOG", log.string()}};
  EXPECT_EQ(RunWithoutCaller({}), 0);
  const std::string error = door_.StandardError();
  EXPECT_EQ(error.find("kelvane: the log " + log.string() + " cannot be opened: "), 0u) << error;
  EXPECT_NE(error.find("Usage:\n"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(log.parent_path()));
}

TEST_F(DoorEndToEndTest, StartErrorsEndWithTheirCodesAndMessages) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void()> damage;
    int code;
    std::string error;  // on standard error
    std::string log;    // the end of the log's last line: where the door looked
  };
  const fs::path doors = scratch_.path() / "DOORS";
  const std::string ra = (scratch_.path() / "RA").string();
  const std::vector<Case> cases = {
      {"a word without prefix",
       {"/C1", "LIST"},
       [] {},
       102,
       "Error: Incorrect commandline\n",
       "end 102 (bad command line) \"/C1 LIST\": Incorrect commandline"},
      {"no configuration",
       {"/LIST"},
       [&] { fs::remove(doors / "KELVANE.CFG"); },
       199,
       "Error: Configurationfile not found !! \"KELVANE.CFG\"\n",
       ": Configurationfile not found !! \"KELVANE.CFG\" (looked for " + (doors / "KELVANE.CFG").string() + ")"},
      {"no language file",
       {"/LIST"},
       [&] { fs::remove(doors / "KELVANE.TXT"); },
       199,
       "Error: Language file KELVANE.TXT not found ... (looked for " + (doors / "KELVANE.TXT").string() + ")\n",
       ": Language file KELVANE.TXT not found ... (looked for " + (doors / "KELVANE.TXT").string() + ")"},
      {"no EXITINFO.BBS",
       {"/LIST"},
       [&] { fs::remove(board_.SessionHostDir(0) / "EXITINFO.BBS"); },
       103,
       "Error: Exitinformation not found\n",
       ": Exitinformation not found (no exitinfo.bbs or EXITINFO.BBS (in any case) in " + ra + ")"},
      {"no FILES.RA",
       {"/LIST"},
       [&] { fs::remove(scratch_.path() / "RA" / "FILES.RA"); },
       199,
       "Error: Unable to open FILES.RA\n",
       ": Unable to open FILES.RA (" + ra + "/FILES.RA: File not found)"},
      {"neither RA nor ELEBBS",
       {"/LIST"},
       [&] {
         extra_env_.insert(extra_env_.end(), {{"RA", ""}, {"ELEBBS", ""}});
       },
       199,
       "Error: Neither RA nor ELEBBS is set: the door needs the BBS's system directory\n",
       "(RA names it for RemoteAccess, ELEBBS for EleBBS; set one in the door's environment)"},
      {"an /H descriptor that is not open",
       {"/LIST", "/H9"},
       [] {},
       199,
       "Error: /H9: descriptor 9 is not open\n",
       ": /H9: descriptor 9 is not open (the BBS hands the caller's connection over on the descriptor /H names)"},
  };
  for (const Case& c : cases) {
    extra_env_ = {{"KELVANE_LOG", (scratch_.path() / "door.log").string()},
                  {"KELVANE_TIME_SCALE", "100"}};  // no second of closing screen per case
    fs::remove(scratch_.path() / "door.log");
    WriteBoard(Kelvane());
    c.damage();
    testsupport::DoorProcess door;
    ASSERT_TRUE(door.Start(Options(c.args)));
    EXPECT_EQ(door.Wait(), c.code) << c.name;
    EXPECT_NE(door.StandardError().find(c.error), std::string::npos) << c.name << ": " << door.StandardError();
    const testsupport::Bytes log_bytes = testsupport::ReadHostFile(scratch_.path() / "door.log");
    std::string log(log_bytes.begin(), log_bytes.end());
    ASSERT_FALSE(log.empty()) << c.name;
    log.pop_back();
    const std::string last = log.substr(log.find_last_of('\n') + 1);
    EXPECT_TRUE(last.size() >= c.log.size() && last.compare(last.size() - c.log.size(), c.log.size(), c.log) == 0)
        << c.name << ": " << last;
  }
}

// A file that fails mid-read (a link to /proc/self/mem: opening works, a
// read at offset 0 gives EIO) or is cut short ends the door with the DOS
// error number, and the error line names the operation and the file.
TEST_F(DoorEndToEndTest, FileFailuresNameTheFileAndTheOperation) {
  struct Case {
    const char* file;  // on drive C:
    std::vector<std::string> args;
    bool cut_short;  // else the file fails on its first read
    const char* log;
  };
  const std::vector<Case> cases = {
      {"RA\\FGROUPS.RA", {"/GROUP"}, false, "Error: 100 reading C:\\RA\\FGROUPS.RA\n"},
      {"RA\\FILES.RA", {"/LIST"}, false, "Error: 100 reading C:\\RA\\FILES.RA\n"},
      {"RA\\FILEBASE\\HDR\\FDB1.HDR", {"/LIST"}, false, "Error: 100 reading C:\\RA\\FILEBASE\\HDR\\FDB1.HDR\n"},
      {"RA\\TAGLIST.RA", {"/LIST"}, false, "Error: 100 reading C:\\RA\\TAGLIST.RA\n"},
      {"RA\\EXITINFO.BBS", {"/LIST"}, true, "Error: 100 reading C:\\RA\\EXITINFO.BBS\n"},
  };
  extra_env_ = {{"KELVANE_TIME_SCALE", "100"}};  // no second of closing screen per case
  board_.AddGroup({.number = 1, .name = "General"})
      .AddArea({.number = 1, .name = "Uploads"}, {{.name = "A.ZIP", .description = {"one"}}});
  for (const Case& c : cases) {
    WriteBoard(Kelvane());
    const fs::path target = board_.HostPath(std::string("C:\\") + c.file);
    if (c.cut_short) {
      fs::resize_file(target, 100);
    } else {
      fs::remove(target);
      fs::create_symlink("/proc/self/mem", target);
    }
    testsupport::ScriptedCaller caller;
    testsupport::DoorProcess door;
    StartOn(caller, door, c.args);
    EXPECT_EQ(door.Wait(caller), 100) << c.file;
    EXPECT_NE(door.StandardError().find(c.log), std::string::npos) << c.file << ": " << door.StandardError();
    fs::remove(target);  // never written through by the next board
  }
}

TEST_F(DoorEndToEndTest, ASessionOnASocketCarriesEveryByteOfTheRecordThrough) {
  WriteBoard(Kelvane());
  StartOnSocket({"/LIST"});
  ASSERT_TRUE(caller_.WaitForScreenText("QUIT"));
  caller_.Send("q");
  EXPECT_EQ(door_.Wait(caller_), 0);
  EXPECT_TRUE(caller_.WaitForClose());
  EXPECT_EQ(ExitInfoNow(), written_exit_info_);
}

TEST_F(DoorEndToEndTest, ALocalSessionNeverTouchesExitInfo) {
  WriteBoard(Kelvane(), /*with_exit_info=*/false);
  EXPECT_EQ(RunWithoutCaller({"/L"}), 0);
  EXPECT_FALSE(fs::exists(board_.SessionHostDir(0) / "EXITINFO.BBS"));
}

TEST_F(DoorEndToEndTest, TelnetModeOpensWithItsNegotiation) {
  WriteBoard(Kelvane());
  StartOnSocket({"/TELNET"});
  EXPECT_EQ(door_.Wait(caller_), 0);
  caller_.WaitForClose();
  EXPECT_EQ(caller_.received().substr(0, 6), "\xFF\xFB\x01\xFF\xFB\x03");
}

TEST_F(DoorEndToEndTest, StandardInputAndOutputAsTheCallersLine) {
  WriteBoard(Kelvane());
  testsupport::DoorProcessOptions options = Options({"/LIST"});
  options.stdio_fd = caller_.door_fd();
  ASSERT_TRUE(door_.Start(options));
  caller_.CloseDoorEnd();
  ASSERT_TRUE(caller_.WaitForScreenText("QUIT"));
  caller_.Send("q");
  EXPECT_EQ(door_.Wait(caller_), 0);
  EXPECT_TRUE(caller_.WaitForScreenText("Kelvane v0.02"));
}

TEST_F(DoorEndToEndTest, KeysAndLineInputFromTheCaller) {
  WriteBoard(Probe());
  StartOnSocket({"/LIST"});
  ASSERT_TRUE(caller_.WaitForScreenText("Probe ready"));
  // ESC [2J leaves a VT100 cursor in place: the text after the clear must
  // still land at the top left.
  EXPECT_EQ(caller_.screen().TrimmedRow(1), "Probe ready");
  caller_.Send("a");
  caller_.Send(testsupport::ScriptedCaller::Up());
  caller_.Send("\x1bx");
  ASSERT_TRUE(caller_.WaitForScreenText("<97><200><27>"));
  caller_.Send("i");
  ASSERT_TRUE(caller_.WaitForScreenText("default"));
  caller_.Send("xyz\b\r");
  ASSERT_TRUE(caller_.WaitForScreenText("Got: xy"));
  EXPECT_EQ(caller_.screen().TrimmedRow(5), "xy");
  caller_.Send("q");
  EXPECT_EQ(door_.Wait(caller_), 0);
  EXPECT_TRUE(caller_.WaitForScreenText("Bye"));
  EXPECT_EQ(ExitInfoNow(), written_exit_info_);
}

TEST_F(DoorEndToEndTest, HangingUpWhileTheDoorWaitsEndsWith101AndWritesBack) {
  WriteBoard(Kelvane());
  StartOnSocket({"/LIST"});
  ASSERT_TRUE(caller_.WaitForScreenText("QUIT"));
  caller_.HangUp();
  EXPECT_EQ(door_.Wait(caller_), 101);
  EXPECT_FALSE(door_.ended_by_signal());
  EXPECT_EQ(ExitInfoNow(), written_exit_info_);
}

TEST_F(DoorEndToEndTest, HangingUpOnStandardInputAndOutput) {
  WriteBoard(Kelvane());
  testsupport::DoorProcessOptions options = Options({"/LIST"});
  options.stdio_fd = caller_.door_fd();
  ASSERT_TRUE(door_.Start(options));
  caller_.CloseDoorEnd();
  ASSERT_TRUE(caller_.WaitForScreenText("QUIT"));
  caller_.HangUp();
  EXPECT_EQ(door_.Wait(caller_), 101);
  EXPECT_NE(door_.StandardError().find("Error: Carrier lost"), std::string::npos);
}

TEST_F(DoorEndToEndTest, TheTimeLimitEndsWith104AndCountsTheMinutes) {
  // The limit is when the used minutes reach the minutes left at the start:
  // two door minutes from here.
  exit_info_.minutes_used = 3;
  exit_info_.minutes_left = 5;
  extra_env_.emplace_back("KELVANE_TIME_SCALE", "2000");
  WriteBoard(Kelvane());
  StartOnSocket({"/LIST"});
  EXPECT_EQ(door_.Wait(caller_), 104);
  EXPECT_TRUE(caller_.WaitForClose());
  Bytes expected = written_exit_info_;
  testsupport::PutI16(expected, 721, 3 + 2);
  testsupport::PutU16(expected, 1293, 5 - 2);
  const Bytes back = ExitInfoNow();
  ASSERT_EQ(back.size(), expected.size());
  for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], expected[i]) << "offset " << i;
}

// A caller who stops reading (a suspended client, a zero-window TCP peer):
// the probe echoes a long run of keys sent in one go, its sends stall, and
// the time limit still ends the door, with the minutes stopped at the limit
// in EXITINFO.BBS. The door's own minutes say that it ran to the limit and
// no further; the guard of the wait catches a door that never ends.
TEST_F(DoorEndToEndTest, ACallerWhoStopsReadingIsEndedAtTheTimeLimit) {
  // A few seconds of the door's time scaled for each: long enough for the
  // sends to stall before the limit.
  for (const auto& [minutes_left, time_scale] : {std::pair<std::uint16_t, int>{1, 20}, {60, 1000}}) {
    exit_info_.minutes_used = 0;
    exit_info_.minutes_left = minutes_left;
    extra_env_ = {{"KELVANE_TIME_SCALE", std::to_string(time_scale)}};
    WriteBoard(Probe());
    testsupport::ScriptedCaller caller(testsupport::CallerConnection::kTcpWithSmallBuffers);
    testsupport::DoorProcess door;
    StartOn(caller, door, {"/LIST"});
    ASSERT_TRUE(caller.WaitForScreenText("Probe ready")) << minutes_left;
    constexpr std::size_t kKeys = 20000;
    caller.Send(std::string(kKeys, 'a'));
    EXPECT_EQ(door.Wait(), 104) << minutes_left;
    // The door was held up: most of its echo never went out.
    caller.WaitForClose();
    EXPECT_LT(caller.received().size(), kKeys * 4) << minutes_left;
    const Bytes back = ExitInfoNow();
    EXPECT_EQ(static_cast<std::int16_t>(testsupport::GetU16(back, 721)), minutes_left);
    EXPECT_EQ(testsupport::GetU16(back, 1293), 0);
  }
}

// A hang-up, or a stop signal (the BBS resetting the node), while the door
// waits on a line that takes nothing ends it with 101, EXITINFO.BBS written
// back. The door's clock runs at the real rate and the caller has 45 minutes
// left, so only the hang-up can end the wait before the guard of Wait; that
// it ends the wait it comes in is counted on the fake line
// (StalledSend.TheCallersTimeAndLineDecideHowLongASendWaits).
TEST_F(DoorEndToEndTest, AHangupOrAStopDuringAStalledSendEndsWith101AtOnce) {
  struct Case {
    const char* name;
    std::function<void(testsupport::ScriptedCaller&, testsupport::DoorProcess&)> hang_up;
  };
  const std::vector<Case> cases = {
      {"the connection closes",
       [](testsupport::ScriptedCaller& caller, testsupport::DoorProcess&) { caller.HangUp(); }},
      {"SIGHUP", [](testsupport::ScriptedCaller&, testsupport::DoorProcess& door) { kill(door.pid(), SIGHUP); }},
      {"SIGTERM", [](testsupport::ScriptedCaller&, testsupport::DoorProcess& door) { kill(door.pid(), SIGTERM); }},
      {"SIGINT", [](testsupport::ScriptedCaller&, testsupport::DoorProcess& door) { kill(door.pid(), SIGINT); }},
  };
  for (const Case& c : cases) {
    WriteBoard(Probe());
    testsupport::ScriptedCaller caller(testsupport::CallerConnection::kTcpWithSmallBuffers);
    testsupport::DoorProcess door;
    StartOn(caller, door, {"/LIST"});
    caller.Send(std::string(20000, 'a'));
    ASSERT_TRUE(caller.WaitForStall()) << c.name;
    const fs::path exit_info = board_.SessionHostDir(0) / "EXITINFO.BBS";
    const fs::file_time_type stamp_written = fs::last_write_time(exit_info);
    c.hang_up(caller, door);
    EXPECT_EQ(door.Wait(), 101) << c.name;
    EXPECT_FALSE(door.ended_by_signal()) << c.name;
    EXPECT_EQ(ExitInfoNow(), written_exit_info_) << c.name;
    EXPECT_GE(fs::last_write_time(exit_info), stamp_written + std::chrono::seconds(2)) << c.name << ": written back";
  }
}

TEST_F(DoorEndToEndTest, TelnetCommandsNeverReachTheKeys) {
  WriteBoard(Probe());
  StartOnSocket({"/LIST", "/TELNET"});
  ASSERT_TRUE(caller_.WaitForScreenText("Probe ready"));
  caller_.Send(std::string("\xFF\xFD\x01\xFF\xFB\x1F", 6));  // DO ECHO, WILL NAWS
  ASSERT_TRUE(caller_.WaitForBytes("\xFF\xFE\x1F"));         // DONT NAWS
  caller_.Send(std::string("i\xFF\xFF\r\0", 5));
  ASSERT_TRUE(caller_.WaitForBytes("Got: \xFF\xFF"));
  caller_.Send("q");
  EXPECT_EQ(door_.Wait(caller_), 0);
}

}  // namespace
