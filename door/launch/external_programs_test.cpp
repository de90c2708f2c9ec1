#include "door/launch/external_programs.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/session/command_line.h"
#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/status_line.h"
#include "door/session/terminal_output.h"
#include "door/session/testing/fake_door.h"
#include "door/session/time_guard.h"
#include "platform/link.h"
#include "testsupport/host_files.h"
#include "testsupport/program_drives.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::EndCode;
using testing::FakeDoor;

// The session switches of a command line, as ReadSessionInfo sets them.
std::unique_ptr<FakeDoor> DoorWith(std::vector<std::string> words) {
  auto fake = std::make_unique<FakeDoor>(words);
  fake->door.switches = ScanSessionSwitches(fake->door.words);
  fake->door.paths.drives = platform::ProgramDrives();
  return fake;
}

struct MacroCase {
  std::vector<std::string> words;
  std::string command;
  std::string marker;
  std::string replacement;
  std::string expected;
};

TEST(ExpandMacrosTest, FillsEachMacroOfTheLineAtItsFirstOccurrence) {
  const std::vector<MacroCase> cases = {
      {{"/C2", "/M3"}, "CHAT.EXE *C *N", "", "", "CHAT.EXE 2 3"},
      {{"/M3"}, "RUN *N and *N", "", "", "RUN 3 and *N"},
      {{"/M3"}, "CHAT @ *N", "", "ignored", "CHAT @ 3"},
      {{"/M3"}, "C:\\ZVIEW\\ZVIEW @ /N*N", "@", "C:\\FILES\\A.TXT", "C:\\ZVIEW\\ZVIEW C:\\FILES\\A.TXT /N3"},
      {{"/M1"}, "V @ and @", "@", "one", "V one and @"},
      {{"/M1"}, "no marker here", "@", "one", "no marker here"},
      {{"/L"}, "PORT *C NODE *N", "", "", "PORT 256 NODE 0"},
      {{"/C"}, "PORT *C", "", "", "PORT 65536"},
      {{"/H7", "/M2"}, "CHAT -D*H -N*N *H", "", "", "CHAT -D7 -N2 *H"},
      {{"/M2"}, "CHAT -D*H", "", "", "CHAT -D0"},
      {{"/M65535"}, std::string(250, 'x') + " *N", "", "", std::string(250, 'x') + " 6553"},
      // What a macro puts in is never scanned again, and the line's own
      // macros after it are still filled in.
      {{"/C2", "/M3", "/H7"}, "V @ /N*N *C *H", "@", "R'*N$*C*H@", "V R'*N$*C*H@ /N3 2 7"},
      {{"/M3"}, "V @", "@", "*N", "V *N"},
      {{"/M3"}, "*N@", "@", "@*N", "3@*N"},
      {{"/M3"}, "**N*", "", "", "*3*"},
  };
  for (const MacroCase& c : cases) {
    const auto fake = DoorWith(c.words);
    std::string command = c.command;
    ExpandMacros(fake->door, command, c.marker, c.replacement);
    EXPECT_EQ(command, c.expected) << c.command;
    EXPECT_LE(command.size(), kMaxCommandLength);
  }
}

TEST(CommandInterpreterTest, IsComspecOrTheShell) {
  struct Case {
    const char* comspec;  // nullptr: unset
    const char* interpreter;
  };
  for (const Case& c : {Case{nullptr, "/bin/sh"}, Case{"", "/bin/sh"}, Case{"/bin/bash", "/bin/bash"},
                        Case{"C:\\DOS\\COMMAND.COM", "C:\\DOS\\COMMAND.COM"}}) {
    const EnvironmentLookup env = [&c](const char* name) -> const char* {
      return std::string_view(name) == "COMSPEC" ? c.comspec : nullptr;
    };
    EXPECT_EQ(CommandInterpreter(ProgramPathsFromEnvironment("/srv/doors/kelvane", env)), c.interpreter)
        << (c.comspec != nullptr ? c.comspec : "unset");
  }
  EXPECT_EQ(CommandInterpreter(ProgramPaths{}), "/bin/sh");
}

TEST(QuoteTest, ADosInterpreterGetsDoubleQuotesWithoutWhatItWouldExpand) {
  EXPECT_EQ(QuoteForInterpreter("C:\\COMMAND.COM", "C:\\FILES\\A B.TXT"), "\"C:\\FILES\\A B.TXT\"");
  // The quote, both percent signs, both exclamation marks, the caret and the newline each become
  // "_". The ampersand stays, as it is literal inside double quotes.
  EXPECT_EQ(QuoteForInterpreter("CMD.EXE", "a\"b%PATH%!x!^&\n"), "\"a_b_PATH__x__&_\"");
  // Nothing can be escaped inside single quotes, so the quoting closes, adds an escaped quote and
  // opens again: 'it' then \' then 's'.
  EXPECT_EQ(QuoteForInterpreter("/bin/sh", "it's"), "'it'\\''s'");
  // Without the quotes an empty text would vanish from the command line instead of being an empty
  // argument.
  EXPECT_EQ(QuoteForInterpreter("/bin/sh", ""), "''");
}

class ExternalProgramsTest : public ::testing::Test {
 protected:
  ExternalProgramsTest() { drive_.emplace('C', scratch_.path()); }
  ~ExternalProgramsTest() override { drive_.reset(); }

  const fs::path& root() const { return scratch_.path(); }

  testsupport::ScratchDir scratch_{"external-programs-test"};
  std::optional<testsupport::ProgramDrive> drive_;  // C: mapped for the test
};

TEST_F(ExternalProgramsTest, InsertedFileNamesCannotChangeTheCommand) {
  const std::vector<std::string> names = {
      "two words.txt",
      "it's.txt",
      "say \"hi\".txt",
      "$(touch pwned).txt",
      "`touch pwned`.txt",
      "a;touch pwned",
      "a&touch pwned",
      "a|touch pwned",
      "line\ntouch pwned",
      "-rf",
      "*",
      "~root $HOME",
      "a''b'",
  };
  const fs::path dir = root() / "FILES";
  const auto fake = DoorWith({"/L"});
  platform::ProcessSpawner real;
  fake->door.host.spawner = &real;
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  fake->door.host.console_out_fd = out[1];
  for (std::size_t i = 0; i < names.size(); ++i) {
    testsupport::WriteHostFile(dir / names[i], "content " + std::to_string(i) + "\n");
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    ChildOptions options;
    options.line = ChildLine::kNone;
    options.working_directory = "C:\\FILES";
    const std::string command = "cat -- " + InsertedPath(fake->door, "C:\\FILES\\" + names[i]);
    const ChildResult result = RunCommand(fake->door, command, options);
    EXPECT_TRUE(result.Succeeded()) << names[i] << ": " << platform::DescribeChildResult(result);
  }
  close(out[1]);
  const std::string shown = testsupport::ReadToEnd(out[0]);
  close(out[0]);
  std::string expected;
  for (std::size_t i = 0; i < names.size(); ++i) expected += "content " + std::to_string(i) + "\n";
  EXPECT_EQ(shown, expected);
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_FALSE(fs::exists(root() / "pwned"));
}

TEST_F(ExternalProgramsTest, ChildPathsAreAbsoluteHostPaths) {
  testsupport::WriteHostFile(root() / "FILES" / "utils" / "a.txt", std::string_view("x"));
  EXPECT_EQ(ChildPath(platform::ProgramDrives(), "C:\\FILES\\UTILS\\A.TXT"),
            (root() / "FILES" / "utils" / "a.txt").string());
  EXPECT_EQ(ChildPath(platform::ProgramDrives(), "c:\\files\\utils\\NEW.LST"),
            (root() / "FILES" / "utils" / "new.lst").string());
  EXPECT_EQ(ChildPath(platform::ProgramDrives(), "Q:\\UNMAPPED\\A.TXT"), "Q:\\UNMAPPED\\A.TXT");
  EXPECT_EQ(ChildPath(platform::ProgramDrives(), "relative.txt"), (fs::current_path() / "relative.txt").string());
  const auto fake = DoorWith({"/L"});
  EXPECT_EQ(InsertedPath(fake->door, "C:\\FILES\\UTILS\\A.TXT"),
            "'" + (root() / "FILES" / "utils" / "a.txt").string() + "'");
}

// A caller on one end of a socket pair, the door's line on the other.
class CallerSocket {
 public:
  CallerSocket() {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
      caller_ = pair[0];
      door_ = pair[1];
    }
  }
  ~CallerSocket() {
    if (caller_ >= 0) close(caller_);
    if (door_ >= 0) close(door_);
  }
  int door_fd() const { return door_; }
  // The caller hangs up.
  void HangUp() {
    if (caller_ >= 0) close(caller_);
    caller_ = -1;
  }

 private:
  int caller_ = -1;
  int door_ = -1;
};

TEST_F(ExternalProgramsTest, StepsAroundTheChild) {
  for (const bool keep_port : {false, true}) {
    const auto fake = DoorWith(keep_port ? std::vector<std::string>{"/*"} : std::vector<std::string>{});
    fake->StartSession(/*local=*/false);
    // Taken after the session starts, so that openings made by the start itself do not count.
    const int opens = fake->link.open_calls();
    bool checked = false;
    fake->spawner.during = [&](const platform::ChildRequest&) {
      EXPECT_FALSE(fake->ticks.installed());
      EXPECT_EQ(fake->link.close_calls(), keep_port ? 0 : 1);
      // Still the old count: the line is opened again after the child has ended, not during it.
      EXPECT_EQ(fake->link.open_calls(), opens);
      checked = true;
    };
    RunCommand(fake->door, "chat");
    // Without this the test would pass even if the hook, and the checks in it, had never run.
    EXPECT_TRUE(checked);
    EXPECT_TRUE(fake->ticks.installed());
    EXPECT_EQ(fake->link.open_calls(), keep_port ? opens : opens + 1);
    EXPECT_EQ(fake->link.close_calls(), keep_port ? 0 : 1);
  }
}

// While a child has the caller, row 25 (what the sysops watching the node
// see) says so; an archiver, which never has the caller, leaves it alone.
// Afterwards the row is as it was.
TEST_F(ExternalProgramsTest, WhileAChildHasTheCallerTheStatusRowSaysSo) {
  for (const ChildLine line : {ChildLine::kCaller, ChildLine::kNone}) {
    const auto fake = DoorWith({"/M1"});
    fake->StartSession(/*local=*/false);
    DrawStatusLine(fake->door);
    const platform::ScreenImage before = fake->door.screen.Save();
    std::string during;
    fake->spawner.during = [&](const platform::ChildRequest&) { during = fake->door.screen.RowText(25); };
    ChildOptions options;
    options.line = line;
    RunCommand(fake->door, "chat", options);
    if (line == ChildLine::kCaller) {
      EXPECT_EQ(during, std::string(kChildStatusText) + std::string(80 - kChildStatusText.size(), ' '));
    } else {
      EXPECT_EQ(during, StatusLineText(fake->door));
    }
    EXPECT_EQ(fake->door.screen.Save(), before);
  }
}

TEST_F(ExternalProgramsTest, TimeInAChildIsNotTheCallers) {
  const auto fake = DoorWith({"/M1"});
  fake->StartSession(/*local=*/false);
  // Leaves a minute partly counted, so that a few stray ticks would show as well as whole minutes.
  fake->ticks.Advance(500);
  const std::uint16_t left = MinutesLeft(fake->door);
  const std::int16_t used = MinutesUsed(fake->door);
  // Five door minutes pass while the child runs.
  fake->spawner.during = [&](const platform::ChildRequest&) { fake->ticks.Advance(5 * kTicksPerDoorMinute); };
  RunCommand(fake->door, "chat");
  EXPECT_EQ(MinutesLeft(fake->door), left);
  EXPECT_EQ(MinutesUsed(fake->door), used);
  // Exactly the 500 from before: the child's time is not made up for once the handler is back.
  EXPECT_EQ(fake->door.time.minute_ticks.load(), 500);
}

TEST_F(ExternalProgramsTest, AHangUpDuringTheChildEndsTheDoorAtTheNextSend) {
  const auto fake = DoorWith({"/M1"});
  fake->StartSession(/*local=*/false);
  fake->spawner.during = [&](const platform::ChildRequest&) { fake->link.DropCarrier(); };
  EXPECT_FALSE(EndCode([&] { RunCommand(fake->door, "chat"); }));
  EXPECT_EQ(EndCode([&] {
              WriteText(fake->door, "back");
              FlushRemote(fake->door);
            }),
            std::optional<int>(kExitCarrierLost));
}

// What the door drew reaches the caller before the child gets the line.
TEST_F(ExternalProgramsTest, TheCallerHasTheScreenBeforeTheChildStarts) {
  const auto fake = DoorWith({"/M1"});
  fake->StartSession(/*local=*/false);
  std::string seen_by_child;
  fake->spawner.during = [&](const platform::ChildRequest&) { seen_by_child = fake->link.Delivered(); };
  fake->link.ClearSent();
  WriteAt(fake->door, 3, 4, "before the child");
  RunCommand(fake->door, "chat");
  EXPECT_EQ(seen_by_child, "\x1b[4;3Hbefore the child");
}

// While a child has the caller's line the line is watched: the caller's
// hang-up stops the child (the spawner stops its whole tree) and ends the
// door with 101 at once. An archiver never has the line, so nothing watches
// it for one.
TEST_F(ExternalProgramsTest, AHangUpWhileAChildHasTheLineEndsTheDoorAtOnce) {
  CallerSocket socket;
  const std::unique_ptr<platform::CallerLink> link =
      platform::MakeDescriptorLink(socket.door_fd(), socket.door_fd(), {});
  const auto fake = DoorWith({"/M1"});
  fake->door.host.link = link.get();
  fake->StartSession(/*local=*/false);
  std::vector<bool> dropped;
  fake->spawner.during = [&](const platform::ChildRequest& request) {
    dropped.push_back(static_cast<bool>(request.line_dropped) && request.line_dropped());
    socket.HangUp();
    dropped.push_back(static_cast<bool>(request.line_dropped) && request.line_dropped());
  };
  fake->spawner.result = {platform::ChildEnd::kHungUp};
  EXPECT_EQ(EndCode([&] { RunCommand(fake->door, "chat"); }), std::optional<int>(kExitCarrierLost));
  EXPECT_EQ(dropped, (std::vector<bool>{false, true}));

  const auto archiving = DoorWith({"/M1"});
  archiving->door.host.link = link.get();
  archiving->StartSession(/*local=*/false);
  ChildOptions archiver;
  archiver.line = ChildLine::kNone;
  RunCommand(archiving->door, "unzip", archiver);
  ASSERT_EQ(archiving->spawner.requests().size(), 1u);
  EXPECT_FALSE(archiving->spawner.requests()[0].line_dropped);
}

TEST_F(ExternalProgramsTest, TheChildsStreams) {
  CallerSocket socket;
  const int h = socket.door_fd();
  // One descriptor serves for reading and writing, as with a socket that is handed over.
  std::unique_ptr<platform::CallerLink> link = platform::MakeDescriptorLink(h, h, {});
  // Stands in for the sysop's terminal in both directions; the test compares descriptor numbers
  // and nothing is read or written through it.
  const int console = open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(console, 0);
  struct Case {
    std::vector<std::string> words;
    bool local;
    ChildLine line;
    // Expected descriptors of the child; -1 stands for /dev/null.
    int in, out, err;
    std::vector<int> keep;
  };
  // `keep` holds the handle when the caller's line is lent and an H switch named it. M1 names
  // none, and kNone leaves it out even with the switch, so an archiver does not inherit the line.
  const std::vector<Case> cases = {
      // The caller's connection handed over as H<n>.
      {{"/H" + std::to_string(h)}, false, ChildLine::kCaller, h, h, console, {h}},
      // The same line on standard input and output of the door.
      {{"/M1"}, false, ChildLine::kCaller, h, h, console, {}},
      // The archivers never see the caller.
      {{"/H" + std::to_string(h)}, false, ChildLine::kNone, -1, console, console, {}},
      // A local session: the sysop is the caller.
      {{"/L"}, true, ChildLine::kCaller, console, console, console, {}},
  };
  for (const Case& c : cases) {
    // A new door for each case, so that its request is the first and only one in the list.
    const auto fake = DoorWith(c.words);
    fake->door.host.link = link.get();
    fake->door.host.console_in_fd = console;
    fake->door.host.console_out_fd = console;
    fake->StartSession(c.local);
    ChildOptions options;
    options.line = c.line;
    RunCommand(fake->door, "x", options);
    ASSERT_EQ(fake->spawner.requests().size(), 1u);
    const platform::ChildRequest& child = fake->spawner.requests()[0];
    EXPECT_EQ(child.stdin_fd, c.in) << c.words[0];
    EXPECT_EQ(child.stdout_fd, c.out) << c.words[0];
    EXPECT_EQ(child.stderr_fd, c.err) << c.words[0];
    EXPECT_EQ(child.keep_fds, c.keep) << c.words[0];
  }
  // Without a sysop terminal, standard error is the door's own; the
  // archivers' only when it is not the caller's line, their output nowhere.
  const auto fake = DoorWith({"/M1"});
  fake->door.host.link = link.get();
  fake->StartSession(false);
  RunCommand(fake->door, "chat");
  ChildOptions archiver;
  archiver.line = ChildLine::kNone;
  RunCommand(fake->door, "unzip", archiver);
  ASSERT_EQ(fake->spawner.requests().size(), 2u);
  // Descriptor 2 is open in the test process, so it is chosen once there is no terminal.
  EXPECT_EQ(fake->spawner.requests()[0].stderr_fd, 2);
  EXPECT_EQ(fake->spawner.requests()[1].stdout_fd, -1);
  EXPECT_EQ(fake->spawner.requests()[1].stderr_fd, -1) << "the door's standard error is the caller's line";
  // The log descriptor is what tells that standard error is free for an archiver; until it is set,
  // the child gets none.
  fake->door.host.log_fd = 2;
  RunCommand(fake->door, "unzip", archiver);
  ASSERT_EQ(fake->spawner.requests().size(), 3u);
  EXPECT_EQ(fake->spawner.requests()[2].stdout_fd, -1);
  EXPECT_EQ(fake->spawner.requests()[2].stderr_fd, 2) << "the BBS's log";
  close(console);
}

TEST_F(ExternalProgramsTest, TheChildGetsABlockingLineAndTheDoorItsOwnBack) {
  CallerSocket socket;
  const int h = socket.door_fd();
  // The line must start out non-blocking, or there would be no flag to clear and put back and the
  // test would prove nothing.
  ASSERT_EQ(fcntl(h, F_SETFL, fcntl(h, F_GETFL) | O_NONBLOCK), 0);
  std::unique_ptr<platform::CallerLink> link = platform::MakeDescriptorLink(h, h, {});
  const auto fake = DoorWith({"/H" + std::to_string(h)});
  fake->door.host.link = link.get();
  fake->StartSession(false);
  bool blocking_in_child = false;
  fake->spawner.during = [&](const platform::ChildRequest&) {
    // Asked during the run: the flags belong to the open socket, so a child that inherits it would
    // find them the same.
    blocking_in_child = (fcntl(h, F_GETFL) & O_NONBLOCK) == 0;
  };
  RunCommand(fake->door, "chat");
  EXPECT_TRUE(blocking_in_child);
  // The saved flags are back, and the door's own reads and writes do not block.
  EXPECT_NE(fcntl(h, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(ExternalProgramsTest, LimitsWorkingDirectoryAndPathReachTheSpawner) {
  // "node1" in small letters, while the option below says NODE1: the working directory is resolved
  // like any other DOS path.
  fs::create_directories(root() / "TEMP" / "node1");
  const auto fake = DoorWith({"/M1"});
  fake->StartSession(false);
  ChildOptions options;
  options.line = ChildLine::kNone;
  options.file_size_limit = 1 << 20;
  options.time_limit = std::chrono::seconds(30);
  options.working_directory = "C:\\TEMP\\NODE1";
  options.path_first = "/opt/kelvane/archivers";
  // The remaining fields keep their defaults; the kind of end is enough for StoppedByLimit.
  fake->spawner.result = {platform::ChildEnd::kFileSizeLimit};
  const ChildResult result = RunCommand(fake->door, "PKUNZIP -o 'a.zip' @'x.lst'", options);
  EXPECT_TRUE(result.StoppedByLimit());
  ASSERT_EQ(fake->spawner.requests().size(), 1u);
  const platform::ChildRequest& child = fake->spawner.requests()[0];
  EXPECT_EQ(child.program, "/bin/sh");
  // The "@" is still there: RunCommand does not expand macros, so a caller that wants them calls
  // ExpandMacros first.
  EXPECT_EQ(child.args, (std::vector<std::string>{"-c", "PKUNZIP -o 'a.zip' @'x.lst'"}));
  EXPECT_EQ(child.file_size_limit, std::optional<std::uint64_t>(1 << 20));
  EXPECT_EQ(child.time_limit, std::optional<std::chrono::milliseconds>(std::chrono::seconds(30)));
  EXPECT_EQ(child.working_directory, (root() / "TEMP" / "node1").string());
  EXPECT_EQ(child.path_first, "/opt/kelvane/archivers");
}

// The timer's thread that cannot be started again after the child ends
// the door as a child that cannot be made does, with everything else given
// back first; nothing throws on the way.
TEST_F(ExternalProgramsTest, NoThreadForTheTimerAfterTheChildEndsTheDoorWithSwapError) {
  const auto fake = DoorWith({"/M1"});
  fake->StartSession(false);
  const int opens = fake->link.open_calls();
  fake->spawner.during = [&](const platform::ChildRequest&) { fake->ticks.FailInstalls(); };
  EXPECT_EQ(EndCode([&] { RunCommand(fake->door, "chat"); }), std::optional<int>(kExitNormal));
  EXPECT_FALSE(fake->ticks.installed());
  EXPECT_EQ(fake->link.open_calls(), opens + 1) << "the line was given back";
  EXPECT_EQ(DoorExit(fake->door, kExitNormal), 0);
  EXPECT_EQ(fake->door.screen.RowText(3).substr(0, 10), "Swap error");
  const std::string log = fake->log.Text();
  EXPECT_NE(
      log.find(" Swap error: no thread to be had for the timer after /bin/sh (Resource temporarily unavailable)\n"),
      std::string::npos)
      << log;
}

TEST_F(ExternalProgramsTest, NoProcessForTheChildStillGivesTheLineAndTimerBack) {
  const auto fake = DoorWith({"/M1"});
  fake->StartSession(false);
  fake->spawner.result = {platform::ChildEnd::kNoResources, 0, 0, ENOMEM};
  // The launcher ends the door from inside RunCommand, so the function never reaches its return.
  // The terminal, line and timer come back through the destructor of ChildAway as the call is
  // unwound.
  EXPECT_EQ(EndCode([&] { RunCommand(fake->door, "chat"); }), std::optional<int>(kExitNormal));
  EXPECT_TRUE(fake->ticks.installed());
  // Closed once for the child and not again on the way out.
  EXPECT_EQ(fake->link.close_calls(), 1);
}

}  // namespace
}  // namespace kelvane
