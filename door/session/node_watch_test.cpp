/*
 * Drives a FakeDoor whose session directory lies in a scratch directory and attaches ScreenWatcher
 * clients to the socket that OpenNodeWatch makes there. Drawing goes through the door's
 * primitives, Present follows, and the watcher must then hold the same picture as the door's own
 * screen. In the other direction, keys sent by a watcher come out of GetKey or act as sysop keys.
 * The fixture starts the session, then opens the watch, and only then does a test connect a
 * watcher. The tests outside the fixture cover session directories in which no socket can be made.
 */
#include "door/session/node_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "door/session/door_exit.h"
#include "door/session/key_input.h"
#include "door/session/status_line.h"
#include "door/session/terminal_output.h"
#include "door/session/testing/fake_door.h"
#include "door/session/time_guard.h"
#include "platform/testing/screen_watcher.h"
#include "testsupport/host_files.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
namespace scan = platform::scan;
using platform::testing::ScreenWatcher;
using testing::FakeDoor;

// The caller's screens of a short session, drawn with the door's primitives.
const std::vector<std::function<void(DoorSession&)>>& Steps() {
  // The steps run in this order on one session and build on each other's screen, colours and
  // cursor. Being one fixed list, they give the watched and the unwatched run the same drawing to
  // compare.
  static const std::vector<std::function<void(DoorSession&)>> steps = {
      [](DoorSession& door) { ClearScreen(door); },
      [](DoorSession& door) {
        SetColor(door, 14, 1);
        WriteAt(door, 3, 2, " File list ");
      },
      [](DoorSession& door) {
        SetColor(door, 7, 0);
        // Thirty lines are more than fit above the status line on row 25, so this step makes the
        // screen scroll.
        for (int line = 0; line < 30; ++line) WriteLine(door, "line " + std::to_string(line) + " \xB3\xDB\xB0");
      },
      [](DoorSession& door) {
        // The six characters take columns 70 to 75 of the row just above the status line. The
        // cursor then goes back, so a watcher must follow a jump there and a return.
        SaveCursor(door);
        SetColor(door, 12, 4);
        WriteAt(door, 70, 24, "bottom");
        RestoreCursor(door);
      },
      [](DoorSession& door) { WriteText(door, "\a"); },
  };
  return steps;
}

class NodeWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory has to exist before a socket can be bound in it.
    fs::create_directories(node_dir_);
    fake_.door.paths.SessionDir = node_dir_.string() + "/";
    fake_.StartSession(/*local=*/false);
    OpenNodeWatch(fake_.door);
    ASSERT_TRUE(fs::exists(socket_path_));
  }

  DoorSession& door() { return fake_.door; }

  // dir_ stays first: node_dir_ and socket_path_ are initialised from it, and being destroyed last
  // it outlives the door that has its socket there.
  testsupport::ScratchDir dir_{"node-watch"};
  fs::path node_dir_ = dir_.path() / "RA" / "NODE1";
  std::string socket_path_ = (node_dir_ / "kelvane.sock").string();
  FakeDoor fake_;
};

TEST_F(NodeWatchTest, AWatcherSeesTheLocalScreenAfterEveryStep) {
  ScreenWatcher watcher(socket_path_);
  ASSERT_TRUE(watcher.ok());
  Present(door());
  ASSERT_TRUE(watcher.ReadAvailable());
  ASSERT_TRUE(watcher.SameAs(door().screen));
  // The status line is part of it.
  EXPECT_EQ(watcher.screen().RowText(25), StatusLineText(door()));

  for (std::size_t step = 0; step < Steps().size(); ++step) {
    Steps()[step](door());
    Present(door());
    ASSERT_TRUE(watcher.ReadAvailable());
    EXPECT_TRUE(watcher.SameAs(door().screen)) << "step " << step;
  }
  // A bell leaves no cell to compare, so it is counted. Only the last step rings, and the watcher
  // must hear it exactly once.
  EXPECT_EQ(watcher.screen().BellCount(), 1u);
}

TEST_F(NodeWatchTest, TheWatchersKeysAreSysopKeys) {
  ScreenWatcher watcher(socket_path_);
  Present(door());
  const std::uint16_t minutes = MinutesLeft(door());
  const std::uint16_t allowance = door().exit_info.DownloadLimit();
  // All three keys are queued before the first GetKey. That call uses up PgUp without returning,
  // goes on to Ctrl-PgUp and returns its 0; the second call returns the x.
  watcher.SendKey(platform::ExtendedKey(scan::kPgUp));
  watcher.SendKey(platform::ExtendedKey(scan::kCtrlPgUp));
  watcher.SendKey(platform::KeyForCharacter('x'));
  EXPECT_EQ(GetKey(door()), 0);  // Ctrl-PgUp gives 0
  EXPECT_EQ(GetKey(door()), 'x');
  EXPECT_EQ(MinutesLeft(door()), minutes + 1);
  EXPECT_EQ(door().exit_info.DownloadLimit(), allowance + 100);

  // The next wait shows the watcher the new minutes on the status line.
  fake_.link.Type("a");
  EXPECT_EQ(GetKey(door()), 'a');
  Present(door());
  ASSERT_TRUE(watcher.ReadAvailable());
  EXPECT_TRUE(watcher.SameAs(door().screen));
  EXPECT_NE(watcher.screen().RowText(25).find(" T" + std::to_string(minutes + 1) + " "), std::string::npos);
}

// Every sysop key typed at a watcher does what it does at the console; the
// character after it shows where GetKey's wait went on and where it ended.
TEST_F(NodeWatchTest, EverySysopKeyWorksFromAWatcher) {
  struct Case {
    const char* name;
    std::uint8_t scan;
    int minutes;    // added to the caller's minutes left
    int allowance;  // added to the download allowance
    int chats;      // runs of the chat program
    // True for keys that end GetKey's wait with a 0. The others are handled inside the wait, which
    // goes on to the next key.
    bool gives_zero;
  };
  const std::vector<Case> cases = {
      {"PgUp", scan::kPgUp, +1, 0, 0, false},           {"PgDn", scan::kPgDn, -1, 0, 0, false},
      {"Ctrl-PgUp", scan::kCtrlPgUp, 0, +100, 0, true}, {"Ctrl-PgDn", scan::kCtrlPgDn, 0, -100, 0, true},
      {"Alt-C", scan::kAltC, 0, 0, 1, false},
  };
  int chats = 0;
  door().hooks.chat = [&](DoorSession&) { ++chats; };
  door().exit_info.SetDownloadLimit(1000);
  ScreenWatcher watcher(socket_path_);
  Present(door());
  for (const Case& c : cases) {
    // The cases share one session, so each measures from where the last one left off: the
    // allowance goes from 1000 to 1100 with Ctrl-PgUp and back to 1000 with Ctrl-PgDn.
    const int minutes = MinutesLeft(door());
    const int allowance = door().exit_info.DownloadLimit();
    chats = 0;
    watcher.SendKey(platform::ExtendedKey(c.scan));
    watcher.SendKey(platform::KeyForCharacter('x'));
    if (c.gives_zero) {
      EXPECT_EQ(GetKey(door()), 0) << c.name;
    }
    EXPECT_EQ(GetKey(door()), 'x') << c.name;
    EXPECT_EQ(MinutesLeft(door()), minutes + c.minutes) << c.name;
    EXPECT_EQ(door().exit_info.DownloadLimit(), allowance + c.allowance) << c.name;
    EXPECT_EQ(chats, c.chats) << c.name;
  }
}

TEST_F(NodeWatchTest, TheConsolesKeysAndTheWatchersMergeAndTheCallerStillTypes) {
  ScreenWatcher watcher(socket_path_);
  Present(door());
  // Both keys are waiting before the first GetKey, and the console's is expected ahead of the
  // watcher's.
  fake_.keyboard.Push(platform::KeyForCharacter('c'));
  watcher.SendKey(platform::KeyForCharacter('w'));
  EXPECT_EQ(GetKey(door()), 'c');
  EXPECT_EQ(GetKey(door()), 'w');
  fake_.link.Type("r");
  EXPECT_EQ(GetKey(door()), 'r');
  // Keys from a watcher that arrive while the door waits end the wait.
  fake_.WhenIdle([&] { watcher.SendKey(platform::KeyForCharacter('l')); });
  // No key is waiting when this call starts, so it can return only through the one the idle hook
  // sends.
  EXPECT_EQ(GetKey(door()), 'l');
}

TEST_F(NodeWatchTest, TheCallerGetsTheSameBytesWithAndWithoutWatchers) {
  auto run = [](FakeDoor& fake) {
    for (const auto& step : Steps()) {
      step(fake.door);
      Present(fake.door);
    }
    return fake.link.Sent();
  };
  // The reference run has a door of its own for which no watch is opened, so its bytes show what
  // the caller gets when nobody can watch.
  FakeDoor unwatched;
  unwatched.StartSession(false);
  const std::string alone = run(unwatched);

  ScreenWatcher first(socket_path_);
  ScreenWatcher second(socket_path_, 4096);  // and never reads
  EXPECT_EQ(run(fake_), alone);
  // Neither watcher has read anything by now, yet both are still counted: falling behind during
  // these steps does not get a watcher dropped.
  EXPECT_EQ(NodeWatcherCount(door()), 2u);
}

TEST_F(NodeWatchTest, TheExitRoutineShowsTheClosingScreenAndRemovesTheSocket) {
  ScreenWatcher watcher(socket_path_);
  Present(door());
  DoorExit(door(), 101);
  EXPECT_FALSE(fs::exists(fs::symlink_status(socket_path_)));
  // False means that the door has closed the connection. What it sent before closing is still
  // applied, which is why the closing screen can be compared afterwards.
  EXPECT_FALSE(watcher.ReadAvailable());
  EXPECT_TRUE(watcher.SameAs(door().screen));
  EXPECT_NE(watcher.screen().RowText(3).find("Error: Carrier lost"), std::string::npos);
}

TEST(NodeWatchStart, ASessionDirectoryTooLongForASocketIsLoggedAndTheDoorGoesOn) {
  testsupport::ScratchDir dir{"node-watch-long"};
  // A Linux socket address has room for a path of 108 bytes, so a directory of 120 characters or
  // more is too long even before the socket's name is added.
  fs::path deep = dir.path();
  while (deep.string().size() < 120) deep /= "a-long-directory-name";
  fs::create_directories(deep);
  int log[2];
  // Non-blocking, so that a door that logs nothing fails the test at the read instead of hanging
  // it.
  ASSERT_EQ(::pipe2(log, O_NONBLOCK), 0);

  FakeDoor fake;
  fake.door.host.log_fd = log[1];
  fake.door.paths.SessionDir = deep.string() + "/";
  fake.StartSession(false);
  OpenNodeWatch(fake.door);
  char text[512] = {};
  const ssize_t count = ::read(log[0], text, sizeof text - 1);
  ::close(log[0]);
  ::close(log[1]);
  ASSERT_GT(count, 0);
  EXPECT_NE(std::string(text).find("too long for a socket address"), std::string::npos) << text;
  EXPECT_TRUE(fs::is_empty(deep));
  fake.link.Type("k");
  EXPECT_EQ(GetKey(fake.door), 'k');
}

TEST(NodeWatchStart, WithoutRaThereIsNoSocket) {
  FakeDoor fake;
  // A lone backslash is what DeriveProgramPaths makes of an unset RA.
  fake.door.paths.SessionDir = "\\";
  fake.StartSession(false);
  OpenNodeWatch(fake.door);
  Present(fake.door);
  EXPECT_EQ(NodeWatcherCount(fake.door), 0u);
  // Without a watch the door goes on reading its own keyboard object; nothing has been put in its
  // place.
  EXPECT_EQ(fake.door.host.keyboard, &fake.keyboard);
}

}  // namespace
}  // namespace kelvane
