// The real door binary with a caller on a socket and the sysop on a
// terminal of their own: Alt-C on the sysop's keyboard runs a real chat
// program (a small script) that talks to the caller, and the door comes
// back as it was.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "door/lister/testing/lister_fixture.h"
#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/pseudo_terminal.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/tmux_server.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AnsiScreenModel;
using testsupport::Bytes;
using testsupport::ScriptedCaller;

constexpr std::size_t kMinutesUsedOffset = 721;
constexpr std::size_t kMinutesLeftOffset = 1293;
constexpr double kTimeScale = 100.0;
constexpr double kDoorMinuteSeconds = 1021.0 / (1193182.0 / 65536.0) / kTimeScale;

// Records what it was given and how, greets the caller on standard output
// and on the *H descriptor, and then (CHAT_MODE) sleeps, reads the caller's
// line until the caller hangs up, or (stop) runs until it is stopped, with
// SIGTERM noted in "signals" and then obeyed, or ignored when
// CHAT_IGNORE_TERM is set, or (helpers) starts two
// helpers that get away from it, a daemon whose parent is gone and one in a
// session of its own, and runs on ignoring SIGTERM and the hang-up alike.
// bash, because "*H" may name a descriptor above 9, which a POSIX sh need not
// take in ">&N".
constexpr char kChatScript[] =
    "#!/bin/bash\n"
    "log=$(dirname \"$0\")\n"
    "printf '%s\\n' \"$@\" > \"$log/args\"\n"
    "kind() { if [ -S /proc/self/fd/$1 ]; then k=socket; elif [ -t $1 ]; then k=terminal; else k=other; fi; "
    "echo $k >> \"$log/kinds\"; }\n"
    "kind 0; kind 1; kind 2\n"
    "stty -a <&2 > \"$log/sysop-modes\"\n"
    "date +%s%N > \"$log/start\"\n"
    "if [ \"$CHAT_MODE\" = hangup ]; then printf 'CHAT RUNNING\\r\\n'; cat > /dev/null; exit 0; fi\n"
    "if [ \"$CHAT_MODE\" = helpers ]; then\n"
    "  trap '' TERM\n"
    "  (sleep 60 & echo $! > \"$log/daemon\")\n"
    "  (setsid sleep 60 & echo $! > \"$log/session\")\n"
    "  echo $$ > \"$log/pid\"; printf 'CHAT RUNNING\\r\\n'; while :; do sleep 0.1; done\n"
    "fi\n"
    "if [ \"$CHAT_MODE\" = stop ]; then\n"
    "  if [ -n \"$CHAT_IGNORE_TERM\" ]; then trap 'echo TERM >> \"$log/signals\"' TERM;\n"
    "  else trap 'echo TERM >> \"$log/signals\"; exit 143' TERM; fi\n"
    "  echo $$ > \"$log/pid\"; printf 'CHAT RUNNING\\r\\n'; while :; do sleep 0.1; done\n"
    "fi\n"
    "printf 'CHAT SAYS HI\\r\\n'\n"
    "printf 'VIA HANDLE\\r\\n' >&$3\n"
    "sleep \"${CHAT_SLEEP:-0}\"\n"
    "date +%s%N > \"$log/end\"\n";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The caller's screen after the bytes up to `end`.
AnsiScreenModel ScreenAfter(const std::string& received, std::size_t end) {
  AnsiScreenModel model;
  model.Feed(std::string_view(received).substr(0, end));
  return model;
}

class ChatterEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sysop_.ok());
    exit_info_.filler = testsupport::Filler::kPattern;
    exit_info_.minutes_left = 300;
    testsupport::AreaSpec area;
    area.number = 1;
    area.name = "Utilities";
    area.path = "C:\\FILES\\UTILS\\";
    board_.AddArea(area, kelvane::testing::NumberedFiles(25, 4096));
    board_.SetExitInfo(exit_info_);
    const fs::path doors = scratch_.path() / "DOORS";
    chat_dir_ = scratch_.path() / "chat";
    testsupport::WriteHostFile(chat_dir_ / "chat.sh", std::string_view(kChatScript));
    fs::permissions(chat_dir_ / "chat.sh", fs::perms::owner_all);
    testsupport::ConfigSpec config = board_.MatchingConfig();
    config.chat_command = (chat_dir_ / "chat.sh").string() + " *C *N *H";
    board_.SetConfig(doors / "KELVANE.CFG", config);
    board_.Write();
    testsupport::WriteHostFile(doors / "KELVANE.TXT", kelvane::testing::kListerTexts);
    program_ = testsupport::CopyProgram(fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane", doors);
  }

  void Start(std::vector<std::pair<std::string, std::string>> env) {
    testsupport::DoorProcessOptions options;
    options.program = program_.string();
    options.args = {"/LIST", "/C2", "/H" + std::to_string(caller_.door_fd())};
    options.working_dir = (scratch_.path() / "DOORS").string();
    options.set_env = board_.Environment();
    options.set_env.emplace_back("KELVANE_CONSOLE", sysop_.slave_path());
    options.set_env.emplace_back("TERM", "xterm-256color");
    options.set_env.emplace_back("KELVANE_TIME_SCALE", std::to_string(static_cast<int>(kTimeScale)));
    options.unset_env = {"COMSPEC"};
    for (auto& variable : env) options.set_env.push_back(std::move(variable));
    options.keep_fd = caller_.door_fd();
    handle_ = caller_.door_fd();
    started_ = std::chrono::steady_clock::now();
    ASSERT_TRUE(door_.Start(options));
    caller_.CloseDoorEnd();
    ASSERT_TRUE(caller_.WaitForScreenText("QUIT")) << caller_.screen().ToString();
  }

  Bytes ExitInfoBack() { return testsupport::ReadHostFile(board_.SessionHostDir(0) / "EXITINFO.BBS"); }
  int MinutesUsedBack() {
    return static_cast<std::int16_t>(testsupport::GetU16(ExitInfoBack(), kMinutesUsedOffset)) - exit_info_.minutes_used;
  }

  // The record came back as written, with the minutes the session counted.
  void ExpectExitInfoWrittenBack() {
    const Bytes back = ExitInfoBack();
    Bytes expected = testsupport::EncodeExitInfo(exit_info_);
    ASSERT_EQ(back.size(), expected.size());
    const int used = MinutesUsedBack();
    testsupport::PutI16(expected, kMinutesUsedOffset, static_cast<std::int16_t>(exit_info_.minutes_used + used));
    testsupport::PutU16(expected, kMinutesLeftOffset, static_cast<std::uint16_t>(exit_info_.minutes_left - used));
    EXPECT_EQ(back, expected);
  }

  testsupport::ScratchDir scratch_{"chatter-e2e"};
  testsupport::BoardBuilder board_{scratch_.path()};
  testsupport::ExitInfoSpec exit_info_;
  testsupport::PseudoTerminal sysop_;
  fs::path chat_dir_;
  fs::path program_;
  ScriptedCaller caller_;
  testsupport::DoorProcess door_;
  std::chrono::steady_clock::time_point started_;
  int handle_ = -1;  // the caller's descriptor in the door
};

TEST_F(ChatterEndToEndTest, AltCRunsTheChatProgramOnTheCallersLineAndTheDoorComesBackAsItWas) {
  Start({{"CHAT_SLEEP", "2"}});
  sysop_.Type(
      "\x1b"
      "c");
  ASSERT_TRUE(caller_.WaitForScreenText("CHAT SAYS HI")) << caller_.screen().ToString();
  ASSERT_TRUE(caller_.WaitForBytes("VIA HANDLE"));
  ASSERT_TRUE(caller_.WaitForBytes("\x1b[u")) << "the screen painted back";
  const std::string& received = caller_.received();
  const std::size_t chat_output = received.find("CHAT SAYS HI");
  const std::size_t chat_start = received.rfind("\x1b[s", chat_output);
  const std::size_t painted = received.find("\x1b[u", chat_output);
  ASSERT_NE(chat_start, std::string::npos);
  EXPECT_TRUE(ScreenAfter(received, chat_start).Contains("QUIT"));
  EXPECT_TRUE(kelvane::testing::SameWindow(ScreenAfter(received, chat_start), ScreenAfter(received, painted + 3)));

  caller_.Send("q");
  ASSERT_TRUE(caller_.WaitForScreenText("Goodbye now"));
  EXPECT_EQ(door_.Wait(caller_), 0);
  const double session_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();

  EXPECT_EQ(ReadText(chat_dir_ / "args"), "2\n0\n" + std::to_string(handle_) + "\n");
  EXPECT_EQ(ReadText(chat_dir_ / "kinds"), "socket\nsocket\nterminal\n");
  // The sysop's terminal is the child's in its own modes, not the door's raw ones.
  const std::string modes = ReadText(chat_dir_ / "sysop-modes");
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;

  // The minutes the child ran are not the caller's: what the session counted
  // fits in the time the door itself ran.
  const double child_seconds =
      static_cast<double>(std::stoll(ReadText(chat_dir_ / "end")) - std::stoll(ReadText(chat_dir_ / "start"))) / 1e9;
  EXPECT_GE(child_seconds / kDoorMinuteSeconds, 3.0) << "the chat ran several door minutes";
  const int used = MinutesUsedBack();
  EXPECT_GE(used, 0);
  EXPECT_LE(used, static_cast<int>((session_seconds - child_seconds) / kDoorMinuteSeconds) + 1)
      << "session " << session_seconds << " s, chat " << child_seconds << " s";
  EXPECT_EQ(testsupport::GetU16(ExitInfoBack(), kMinutesLeftOffset), exit_info_.minutes_left - used);
}

TEST_F(ChatterEndToEndTest, AHangUpDuringTheChatEndsTheDoorWith101AndWritesExitInfoBack) {
  Start({{"CHAT_MODE", "hangup"}});
  sysop_.Type(
      "\x1b"
      "c");
  ASSERT_TRUE(caller_.WaitForScreenText("CHAT RUNNING")) << caller_.screen().ToString();
  caller_.HangUp();
  EXPECT_EQ(door_.Wait(), 101);
  ExpectExitInfoWrittenBack();
}

// Records what the external viewer was given.
constexpr char kViewScript[] =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/view-args\"\n";

// The sysop sets the four command-line fields up with kelvcfg's own keys, in
// a real terminal, as Linux paths in lower case; the door reads them back
// and runs them as typed: the file base and the language file found, the
// viewer on VIEW and the chat program on Alt-C.
TEST_F(ChatterEndToEndTest, CommandLinesTypedIntoKelvcfgRunAsTyped) {
  if (!testsupport::TmuxServer::Available()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh test installs it)";
  const fs::path kelvcfg = fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvcfg";
  ASSERT_TRUE(fs::exists(kelvcfg)) << "build kelvcfg first";
  const fs::path doors = scratch_.path() / "DOORS";
  testsupport::WriteHostFile(chat_dir_ / "view.sh", std::string_view(kViewScript));
  fs::permissions(chat_dir_ / "view.sh", fs::perms::owner_all);
  const std::array<std::string, 4> typed = {
      (chat_dir_ / "view.sh").string() + " @ *N",
      (scratch_.path() / "ra" / "filebase").string(),
      (chat_dir_ / "chat.sh").string() + " *C *N *H",
      (doors / "kelvane.txt").string(),
  };
  for (const std::string& field : typed) ASSERT_LE(field.size(), 70u) << "the scratch directory's path is too long";

  testsupport::TmuxServer tmux(scratch_.path());
  const fs::path exit_file = scratch_.path() / "kelvcfg-exit";
  ASSERT_TRUE(tmux.NewSession("kelvcfg", "cd '" + doors.string() + "' && '" + kelvcfg.string() + "'; echo $? > '" +
                                             exit_file.string() + "'; sleep 30"));
  const auto shows = [&tmux](const std::string& text) {
    std::string pane;
    const bool shown = tmux.ShowsSoon("kelvcfg", text, &pane);
    EXPECT_TRUE(shown) << "the pane never showed \"" << text << "\"; it showed:\n" << pane;
    return shown;
  };
  // No KELVCFG.HLP here: the opening help screen is a message box.
  ASSERT_TRUE(shows("Helpfile is not found"));
  ASSERT_TRUE(tmux.SendKeys("kelvcfg", {"Enter"}));
  ASSERT_TRUE(shows("Exit, leave the magnificent world of Solvander"));
  ASSERT_TRUE(tmux.SendKeys("kelvcfg", {"Enter"}));
  ASSERT_TRUE(shows(" Commandline section"));
  for (const std::string& field : typed) {
    std::vector<std::string> keys = {"Home"};
    keys.insert(keys.end(), 70, "DC");
    ASSERT_TRUE(tmux.SendKeys("kelvcfg", keys));
    ASSERT_TRUE(tmux.SendKeys("kelvcfg", {"-l", field}));
    ASSERT_TRUE(tmux.SendKeys("kelvcfg", {"Enter"}));
  }
  ASSERT_TRUE(shows(typed[3]));
  ASSERT_TRUE(tmux.SendKeys("kelvcfg", {"Escape"}));
  ASSERT_TRUE(shows("Exit, leave the magnificent world of Solvander"));
  ASSERT_TRUE(tmux.SendKeys("kelvcfg", {"Escape"}));
  ASSERT_TRUE(testsupport::TmuxServer::Soon([&] { return ReadText(exit_file) == "0\n"; }));

  Start({});
  caller_.Send("v");
  caller_.Send("\r");
  ASSERT_TRUE(testsupport::TmuxServer::Soon([&] { return !ReadText(chat_dir_ / "view-args").empty(); }));
  EXPECT_EQ(ReadText(chat_dir_ / "view-args"), board_.HostPath("C:\\FILES\\UTILS\\FILE1.ZIP").string() + "\n0\n");
  ASSERT_TRUE(caller_.WaitForScreenText("FILE1.ZIP"));
  sysop_.Type(
      "\x1b"
      "c");
  ASSERT_TRUE(caller_.WaitForScreenText("CHAT SAYS HI")) << caller_.screen().ToString();
  ASSERT_TRUE(caller_.WaitForBytes("\x1b[u")) << "the screen painted back";
  caller_.Send("q");
  ASSERT_TRUE(caller_.WaitForScreenText("Goodbye now"));
  EXPECT_EQ(door_.Wait(caller_), 0);
  EXPECT_EQ(ReadText(chat_dir_ / "args"), "2\n0\n" + std::to_string(handle_) + "\n");
}

// True once the process is gone or only a zombie is left of it, looked at
// for at most two seconds.
bool ProcessGone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos || stat.compare(name_end, 3, ") Z") == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The BBS resets the node (SIGTERM) while the chat runs: the chat program
// (run by the shell, which passes no signal on) gets the signal, or SIGKILL a
// few seconds later when it ignores it, and the door ends through its exit
// routine with 101, EXITINFO.BBS written back.
class ChatterStopTest : public ChatterEndToEndTest {
 protected:
  // Starts the chat, sends SIGTERM and checks that the door ended through its
  // exit routine with the chat gone, the chat passed SIGTERM before.
  void StopDuringTheChat(bool ignores_term) {
    std::vector<std::pair<std::string, std::string>> env = {{"CHAT_MODE", "stop"}};
    if (ignores_term) env.emplace_back("CHAT_IGNORE_TERM", "1");
    Start(env);
    sysop_.Type(
        "\x1b"
        "c");
    EXPECT_TRUE(caller_.WaitForScreenText("CHAT RUNNING")) << caller_.screen().ToString();
    const pid_t chat = static_cast<pid_t>(std::stol(ReadText(chat_dir_ / "pid")));
    EXPECT_TRUE(door_.Signal(SIGTERM));
    EXPECT_EQ(door_.Wait(caller_), 101);
    EXPECT_FALSE(door_.ended_by_signal());
    EXPECT_TRUE(ProcessGone(chat)) << "the chat program is gone";
    EXPECT_NE(ReadText(chat_dir_ / "signals").find("TERM"), std::string::npos) << "the chat was passed SIGTERM";
    ExpectExitInfoWrittenBack();
  }
};

// The chat ends at the SIGTERM it was passed, and the door with it. That the
// door waits no grace time for a child that ends at SIGTERM is the
// spawner's, tested on a clock that stands still there
// (AStopIsPassedOnToTheChildAndWhatItRuns).
TEST_F(ChatterStopTest, SigtermDuringTheChatStopsTheChatAndEndsTheDoorWith101) {
  StopDuringTheChat(/*ignores_term=*/false);
}

// The chat notes the SIGTERM it was passed and runs on; the kill at the end
// of the grace time ends it (the grace itself is the spawner's, tested on a
// clock of its own there).
TEST_F(ChatterStopTest, AChatThatIgnoresSigtermIsKilledAfterTheGraceTime) {
  StopDuringTheChat(/*ignores_term=*/true);
}

// The chat program's helpers got away from it (their parent gone, a
// session of their own) and nobody notices a hang-up or takes SIGTERM: the
// caller's hang-up and the BBS's SIGTERM each stop the chat and both
// helpers, and the door ends with 101. The chat never ends by itself and the
// helpers sleep for a minute, so only the door's stop ends them within the
// guard of Wait; the grace time before the kill is the spawner's, tested on
// a clock of its own (WhatTheChildStartedIsStoppedWithItAlsoWhenItGotAway).
class ChatterHelpersTest : public ChatterEndToEndTest {
 protected:
  // The chat's process and its helpers, once the chat runs.
  std::vector<pid_t> StartChatWithHelpers() {
    Start({{"CHAT_MODE", "helpers"}});
    sysop_.Type(
        "\x1b"
        "c");
    EXPECT_TRUE(caller_.WaitForScreenText("CHAT RUNNING")) << caller_.screen().ToString();
    std::vector<pid_t> pids;
    for (const char* name : {"pid", "daemon", "session"}) {
      pids.push_back(static_cast<pid_t>(std::stol(ReadText(chat_dir_ / name))));
    }
    return pids;
  }
};

TEST_F(ChatterHelpersTest, AHangUpStopsTheChatAndItsHelpersAndEndsTheDoorWith101) {
  const std::vector<pid_t> pids = StartChatWithHelpers();
  caller_.HangUp();
  EXPECT_EQ(door_.Wait(), 101);
  for (const pid_t pid : pids) EXPECT_TRUE(ProcessGone(pid)) << pid;
  ExpectExitInfoWrittenBack();
}

TEST_F(ChatterHelpersTest, SigtermStopsTheChatAndItsHelpers) {
  const std::vector<pid_t> pids = StartChatWithHelpers();
  EXPECT_TRUE(door_.Signal(SIGTERM));
  EXPECT_EQ(door_.Wait(caller_), 101);
  for (const pid_t pid : pids) EXPECT_TRUE(ProcessGone(pid)) << pid;
}

}  // namespace
