// End-to-end runs of the real door on node 1 of a board, driven by a
// scripted caller, with `kelvane /WATCH1` attached from a terminal of its
// own: a tmux server of the test's own runs the watcher in one pane and,
// where the door has a console (KELVANE_CONSOLE), the console in another,
// so both screens are compared cell for cell and colour for colour as the
// terminal shows them.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/testing/screen_watcher.h"
#include "testsupport/board_builder.h"
#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/tmux_server.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TmuxServer;

constexpr char kLanguage[] = "; texts\r\nChat\r\nNo room\r\n";

class NodeWatchEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.SetExitInfo(testsupport::ExitInfoSpec{}, 1);
    const fs::path doors = scratch_.path() / "DOORS";
    testsupport::ConfigSpec config = board_.MatchingConfig();
    config.chat_command = "echo The sysop would like to chat";
    board_.SetConfig(doors / "KELVANE.CFG", config);
    board_.Write();
    testsupport::WriteHostFile(doors / "KELVANE.TXT", std::string_view(kLanguage));
    program_ = testsupport::CopyProgram(fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane", doors);
  }

  // The door for the caller of node 1; `console` is KELVANE_CONSOLE. A test
  // that counts no minutes runs the door's clock fast (no second of closing
  // screen at the end).
  enum class Clock : bool { kReal, kFast };
  void StartDoor(testsupport::DoorProcess& door, testsupport::ScriptedCaller& caller,
                 const std::string& console = "none", Clock clock = Clock::kReal) {
    testsupport::DoorProcessOptions options;
    options.program = program_.string();
    options.args = {"/M1", "/LIST", "/H" + std::to_string(caller.door_fd())};
    options.working_dir = program_.parent_path().string();
    options.set_env = board_.Environment();
    options.set_env.emplace_back("KELVANE_CONSOLE", console);
    options.set_env.emplace_back("TERM", terminal_type_);
    if (clock == Clock::kFast) options.set_env.emplace_back("KELVANE_TIME_SCALE", "100");
    options.keep_fd = caller.door_fd();
    ASSERT_TRUE(door.Start(options));
    caller.CloseDoorEnd();
    ASSERT_TRUE(caller.WaitForScreenText("QUIT"));
  }

  // A shell command that runs the watcher of node 1 in the door's
  // directory, with `prefix` before the program, and keeps the pane open.
  std::string WatcherCommand(const std::string& prefix = "") {
    std::string command = "cd '" + program_.parent_path().string() + "' && env";
    for (const auto& [name, value] : board_.Environment()) command += " " + name + "='" + value + "'";
    command +=
        " " + prefix + " '" + program_.string() + "' /WATCH1; echo $? > '" + exit_file_.string() + "'; sleep 600";
    return command;
  }

  // The watcher's exit code once it has ended.
  std::optional<int> WatcherExitCode() {
    std::string text;
    TmuxServer::Soon([&] {
      if (!fs::exists(exit_file_)) return false;
      const testsupport::Bytes bytes = testsupport::ReadHostFile(exit_file_);
      text.assign(bytes.begin(), bytes.end());
      return text.find('\n') != std::string::npos;
    });
    if (text.empty()) return std::nullopt;
    return std::stoi(text);
  }

  fs::path SocketPath() const { return board_.SessionHostDir(1) / "kelvane.sock"; }
  bool SocketThere() const { return fs::exists(fs::symlink_status(SocketPath())); }

  testsupport::Bytes ExitInfoNow() const {
    return testsupport::ReadHostFile(board_.SessionHostDir(1) / "EXITINFO.BBS");
  }

  testsupport::ScratchDir scratch_{"node-watch-e2e"};
  testsupport::BoardBuilder board_{scratch_.path()};
  fs::path program_;
  fs::path exit_file_ = scratch_.path() / "watcher-exit-code";
  std::string terminal_type_ = "tmux-256color";
};

class NodeWatchInTerminalTest : public NodeWatchEndToEndTest {
 protected:
  void SetUp() override {
    if (!TmuxServer::Available()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh test installs it)";
    NodeWatchEndToEndTest::SetUp();
    ASSERT_TRUE(tmux_.NewSession("console", "sleep 600"));
    const std::string type = tmux_.Run({"show-options", "-gv", "default-terminal"}).output;
    if (!type.empty()) terminal_type_ = type.substr(0, type.find('\n'));
  }

  std::string Cursor(const std::string& pane) {
    return tmux_.Run({"display-message", "-p", "-t", pane, "#{cursor_x},#{cursor_y}"}).output;
  }

  // Waits until the watcher shows what the console shows, colours and cursor
  // included, and the console shows `text`.
  ::testing::AssertionResult BothShowSoon(const std::string& text) {
    std::string console;
    std::string watcher;
    const bool same = TmuxServer::Soon([&] {
      console = tmux_.Capture("console", /*with_colours=*/true);
      watcher = tmux_.Capture("watch", /*with_colours=*/true);
      return console == watcher && console.find(text) != std::string::npos && Cursor("console") == Cursor("watch");
    });
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the console showed:\n"
                                         << tmux_.Capture("console") << "\nthe watcher showed:\n"
                                         << tmux_.Capture("watch");
  }

  // Waits until the console shows something other than `before`.
  bool ConsoleChangesFrom(const std::string& before) {
    return TmuxServer::Soon([&] { return tmux_.Capture("console", true) != before; });
  }

  testsupport::TmuxServer tmux_{scratch_.path()};
};

TEST_F(NodeWatchInTerminalTest, TheWatcherShowsWhatTheConsoleShowsAndTypesForTheSysop) {
  testsupport::ScriptedCaller caller;
  testsupport::DoorProcess door;
  StartDoor(door, caller, tmux_.PaneTty("console"));
  ASSERT_TRUE(tmux_.ShowsSoon("console", "QUIT"));
  ASSERT_TRUE(SocketThere());
  const struct stat socket_status = [&] {
    struct stat status {};
    ::lstat(SocketPath().c_str(), &status);
    return status;
  }();
  EXPECT_EQ(socket_status.st_mode & 0777, 0600u);

  ASSERT_TRUE(tmux_.NewSession("watch", WatcherCommand()));
  ASSERT_TRUE(BothShowSoon(" T45 "));

  // The caller moves the lightbar; both screens follow step by step.
  for (const std::string_view key : {testsupport::ScriptedCaller::Right(), testsupport::ScriptedCaller::Right(),
                                     testsupport::ScriptedCaller::Left()}) {
    const std::string before = tmux_.Capture("console", true);
    caller.Send(key);
    ASSERT_TRUE(ConsoleChangesFrom(before));
    ASSERT_TRUE(BothShowSoon("QUIT"));
  }

  // The sysop keys typed at the watcher work as at the console: PgUp gives
  // the caller a minute and PgDn takes one, Ctrl-PgDn lowers the allowance
  // by 100 KB, Alt-C runs the chat program on the caller's line.
  const std::vector<std::pair<std::string, std::string>> sysop_keys = {
      {"PPage", " T46 "}, {"NPage", " T45 "}, {"NPage", " T44 "}, {"C-NPage", " D1900"}};
  for (const auto& [key, shows] : sysop_keys) {
    ASSERT_TRUE(tmux_.SendKeys("watch", {key}));
    ASSERT_TRUE(BothShowSoon(shows)) << key;
  }
  ASSERT_TRUE(tmux_.SendKeys("watch", {"M-c"}));
  EXPECT_TRUE(caller.WaitForBytes("The sysop would like to chat")) << caller.screen().ToString();
  ASSERT_TRUE(BothShowSoon("QUIT"));

  // Ctrl-] leaves, and the caller gets nothing from it; the door goes on.
  // (What the console shows was sent to the caller before it was shown.)
  do caller.Poll();
  while (!caller.TakeNew().empty());
  ASSERT_TRUE(tmux_.SendKeys("watch", {"C-]"}));
  EXPECT_EQ(WatcherExitCode(), 0);
  EXPECT_TRUE(tmux_.ShowsSoon("watch", "left node 1; the door goes on"));
  caller.Poll();
  EXPECT_EQ(caller.TakeNew(), "");
  const std::string before = tmux_.Capture("console", true);
  caller.Send(testsupport::ScriptedCaller::Right());
  EXPECT_TRUE(ConsoleChangesFrom(before));
  caller.Send("q");
  EXPECT_EQ(door.Wait(caller), 0);
  EXPECT_FALSE(SocketThere());

  // The minutes and the allowance are in the record the BBS gets back.
  testsupport::ExitInfoSpec expected;
  expected.minutes_used = 6;
  expected.minutes_left = 44;
  expected.download_limit = 1900;
  EXPECT_EQ(ExitInfoNow(), testsupport::EncodeExitInfo(expected));
}

TEST_F(NodeWatchInTerminalTest, AnotherUserIsRefusedAndTheCallerGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the watcher as another user";
  // The other user may reach the program and the node's directory.
  for (const fs::path& dir :
       {scratch_.path(), program_.parent_path(), scratch_.path() / "RA", board_.SessionHostDir(1)}) {
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  }
  testsupport::ScriptedCaller caller;
  testsupport::DoorProcess door;
  StartDoor(door, caller);
  const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups --";

  // The socket's mode keeps the other user out.
  ASSERT_TRUE(tmux_.NewSession("watch", WatcherCommand(as_nobody)));
  EXPECT_EQ(WatcherExitCode(), 1);
  std::string pane;
  EXPECT_TRUE(tmux_.ShowsSoon("watch", "Permission denied", &pane)) << pane;
  tmux_.Run({"kill-session", "-t", "watch"});
  fs::remove(exit_file_);

  // With the socket opened up, the door itself refuses the user.
  ASSERT_EQ(::chmod(SocketPath().c_str(), 0666), 0);
  ASSERT_TRUE(tmux_.NewSession("watch", WatcherCommand(as_nobody)));
  EXPECT_EQ(WatcherExitCode(), 1);
  EXPECT_TRUE(tmux_.ShowsSoon("watch", "refused to be watched", &pane)) << pane;

  caller.Send(testsupport::ScriptedCaller::Right());
  caller.Send("q");
  EXPECT_EQ(door.Wait(caller), 0);
  EXPECT_EQ(ExitInfoNow(), testsupport::EncodeExitInfo(testsupport::ExitInfoSpec{}));
}

// While the chat program has the caller, the watcher's status row says so,
// and what is typed there is dropped, not acted on when the chat ends: a
// "t" would have opened the tag list, a PgDn taken a minute.
TEST_F(NodeWatchEndToEndTest, KeysTypedAtAWatcherWhileTheChatRunsAreDropped) {
  const fs::path go = scratch_.path() / "go";
  testsupport::ConfigSpec config = board_.MatchingConfig();
  config.chat_command = "printf 'CHAT RUNNING\\r\\n'; while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done";
  testsupport::WriteHostFile(program_.parent_path() / "KELVANE.CFG", testsupport::EncodeConfig(config));
  testsupport::ScriptedCaller caller;
  testsupport::DoorProcess door;
  StartDoor(door, caller);
  platform::testing::ScreenWatcher watcher(SocketPath().string());
  ASSERT_TRUE(watcher.ok());
  const auto row = [&watcher](int n) { return watcher.screen().RowText(n); };
  ASSERT_TRUE(TmuxServer::Soon([&] { return watcher.ReadAvailable() && row(24).find("QUIT") != std::string::npos; }));
  const std::string status_before = row(25);

  watcher.SendKey({0, platform::scan::kAltC});
  ASSERT_TRUE(caller.WaitForBytes("CHAT RUNNING"));
  EXPECT_TRUE(TmuxServer::Soon([&] {
    return watcher.ReadAvailable() &&
           row(25).starts_with(" A child program has the caller: keys typed here are dropped until it ends");
  })) << row(25);
  watcher.SendKey({'t', 0x14});
  watcher.SendKey({0, platform::scan::kPgDn});
  const std::size_t chat_output = caller.received().find("CHAT RUNNING");
  testsupport::WriteHostFile(go, std::string_view("go"));
  ASSERT_TRUE(TmuxServer::Soon([&] {
    caller.Poll();
    return caller.received().find("\x1b[u", chat_output) != std::string::npos;
  })) << "the screen painted back";
  EXPECT_TRUE(TmuxServer::Soon([&] { return watcher.ReadAvailable() && row(25) == status_before; })) << row(25);

  caller.TakeNew();
  watcher.SendKey({0, platform::scan::kPgUp});
  EXPECT_TRUE(TmuxServer::Soon([&] { return watcher.ReadAvailable() && row(25).find(" T46 ") != std::string::npos; }))
      << row(25);
  caller.Poll();
  EXPECT_EQ(caller.TakeNew(), "") << "nothing reached the caller after the chat";
  caller.Send("q");
  EXPECT_EQ(door.Wait(caller), 0);
}

TEST_F(NodeWatchEndToEndTest, NoDoorOnTheNodeIsAClearMessageAndExitCodeOne) {
  struct Case {
    const char* name;
    std::string word;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"node without a door", "/WATCH1", "no door is running on node 1"},
      {"node without a directory", "/WATCH7", "no door is running on node 7"},
      {"no node number", "/WATCHX", "WATCH takes the number of a node"},
  };
  for (const Case& c : cases) {
    testsupport::DoorProcessOptions options;
    options.program = program_.string();
    options.args = {c.word};
    options.set_env = board_.Environment();
    testsupport::DoorProcess watcher;
    ASSERT_TRUE(watcher.Start(options));
    EXPECT_EQ(watcher.Wait(), 1) << c.name;
    EXPECT_NE(watcher.StandardError().find(c.message), std::string::npos) << c.name << ": " << watcher.StandardError();
  }
  // It touched no file of the session.
  EXPECT_EQ(ExitInfoNow(), testsupport::EncodeExitInfo(testsupport::ExitInfoSpec{}));
  EXPECT_FALSE(fs::exists(board_.SessionHostDir(1) / "TAGLIST.RA"));
}

TEST_F(NodeWatchEndToEndTest, TheSocketIsGoneAfterEveryEnd) {
  struct Case {
    const char* name;
    std::function<void(testsupport::ScriptedCaller&, testsupport::DoorProcess&)> end;
    int code;
  };
  const std::vector<Case> cases = {
      {"a normal end", [](testsupport::ScriptedCaller& caller, testsupport::DoorProcess&) { caller.Send("q"); }, 0},
      {"a hang-up", [](testsupport::ScriptedCaller& caller, testsupport::DoorProcess&) { caller.HangUp(); }, 101},
      {"SIGTERM", [](testsupport::ScriptedCaller&, testsupport::DoorProcess& door) { door.Signal(SIGTERM); }, 101},
  };
  for (const Case& c : cases) {
    testsupport::ScriptedCaller caller;
    testsupport::DoorProcess door;
    StartDoor(door, caller, "none", Clock::kFast);
    EXPECT_TRUE(SocketThere()) << c.name;
    c.end(caller, door);
    EXPECT_EQ(door.Wait(caller), c.code) << c.name;
    EXPECT_FALSE(SocketThere()) << c.name;
  }
}

TEST_F(NodeWatchEndToEndTest, ASocketLeftByAKilledDoorIsReplacedAtTheNextStart) {
  {
    testsupport::ScriptedCaller caller;
    testsupport::DoorProcess door;
    StartDoor(door, caller, "none", Clock::kFast);
    ASSERT_TRUE(door.Signal(SIGKILL));
    door.Wait(caller);
    ASSERT_EQ(door.signal(), SIGKILL);
    ASSERT_TRUE(SocketThere());
  }
  testsupport::ScriptedCaller caller;
  testsupport::DoorProcess door;
  StartDoor(door, caller, "none", Clock::kFast);
  platform::testing::ScreenWatcher watcher(SocketPath().string());
  ASSERT_TRUE(watcher.ok());
  EXPECT_TRUE(TmuxServer::Soon([&] {
    watcher.ReadAvailable();
    return watcher.screen().RowText(24).find("QUIT") != std::string::npos &&
           watcher.screen().RowText(25).find(" Test Caller ") != std::string::npos;
  }));
  caller.Send("q");
  EXPECT_EQ(door.Wait(caller), 0);
  EXPECT_FALSE(SocketThere());
}

}  // namespace
