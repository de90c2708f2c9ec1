#include "door/launch/exec_swap.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <optional>

#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/testing/fake_door.h"
#include "testsupport/host_files.h"
#include "testsupport/program_drives.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using testing::EndCode;
using testing::FakeDoor;

struct ArgumentsCase {
  std::string program;
  std::string args;
  std::vector<std::string> expected;
};

TEST(ExecSwapTest, TheArgumentTextBecomesTheProgramsArguments) {
  const std::string long_command = "echo " + std::string(300, 'x');
  // A leading "/C" followed by a space or the end is the interpreter switch: the rest stays one
  // argument, even when empty, and "/C" turns into "-c" unless the program is a DOS interpreter.
  // "/Cx" is no switch, so it falls under plain splitting at blanks and tabs. The long command has
  // 305 characters and must come through uncut.
  const std::vector<ArgumentsCase> cases = {
      {"/bin/sh", "/C CHAT.EXE 2 3", {"-c", "CHAT.EXE 2 3"}},
      {"/bin/bash", "/c ls -l", {"-c", "ls -l"}},
      {"/bin/sh", "/C ", {"-c", ""}},
      {"/bin/sh", "/C", {"-c", ""}},
      {"/bin/sh", "/C " + long_command, {"-c", long_command}},
      {"C:\\COMMAND.COM", "/C CHAT.EXE 2 3", {"/C", "CHAT.EXE 2 3"}},
      {"/dos/4dos.com", "/C DIR", {"/C", "DIR"}},
      {"cmd.exe", "/C A B", {"/C", "A B"}},
      {"/usr/local/bin/command", "/C x", {"-c", "x"}},
      {"/bin/sh", "/Cx", {"/Cx"}},
      {"/usr/bin/prog", "  one  two\tthree ", {"one", "two", "three"}},
      {"/usr/bin/prog", "", {}},
  };
  for (const ArgumentsCase& c : cases) {
    EXPECT_EQ(ProgramArguments(c.program, c.args), c.expected) << c.program << " " << c.args;
  }
}

class ExecSwapDoorTest : public ::testing::Test {
 protected:
  ExecSwapDoorTest() {
    drive_.emplace('C', scratch_.path());
    fake_.door.paths.drives = platform::ProgramDrives();
  }
  ~ExecSwapDoorTest() override { drive_.reset(); }

  testsupport::ScratchDir scratch_{"exec-swap-test"};
  std::optional<testsupport::ProgramDrive> drive_;  // C: mapped for the test
  FakeDoor fake_{{"/L"}};
};

TEST_F(ExecSwapDoorTest, TheProgramIsAHostPathADosPathOrANameOnThePath) {
  testsupport::WriteHostFile(scratch_.path() / "bin" / "chat", std::string_view("#!/bin/sh\n"));
  EXPECT_EQ(ProgramHostPath(fake_.door.paths.drives, "/bin/sh"), "/bin/sh");
  EXPECT_EQ(ProgramHostPath(fake_.door.paths.drives, "sh"), "sh");
  EXPECT_EQ(ProgramHostPath(fake_.door.paths.drives, "C:\\BIN\\CHAT"), (scratch_.path() / "bin" / "chat").string());
  EXPECT_EQ(ProgramHostPath(fake_.door.paths.drives, "C:\\BIN\\MISSING"), "");
  EXPECT_EQ(ProgramHostPath(fake_.door.paths.drives, "Q:\\UNMAPPED\\COMMAND.COM"), "");

  fake_.spawner.result = {platform::ChildEnd::kExited, 5};
  const platform::ChildResult result = ExecSwap(fake_.door, "C:\\BIN\\CHAT", "/C hello");
  EXPECT_EQ(result.exit_code, 5);
  ASSERT_EQ(fake_.spawner.requests().size(), 1u);
  EXPECT_EQ(fake_.spawner.requests()[0].program, (scratch_.path() / "bin" / "chat").string());
  EXPECT_EQ(fake_.spawner.requests()[0].args, (std::vector<std::string>{"-c", "hello"}));
}

TEST_F(ExecSwapDoorTest, AProgramThatCannotBeRunIsNotReported) {
  // A missing path never reaches the spawner; what the spawner cannot
  // execute comes back as it is. The door carries on either way.
  std::optional<int> ended = EndCode([&] {
    EXPECT_EQ(ExecSwap(fake_.door, "C:\\NOWHERE\\COMMAND.COM", "/C x").end, platform::ChildEnd::kNotExecuted);
  });
  EXPECT_FALSE(ended);
  EXPECT_TRUE(fake_.spawner.requests().empty());
  fake_.spawner.result = {platform::ChildEnd::kNotExecuted, 0, 0, EACCES};
  ended = EndCode([&] { EXPECT_EQ(ExecSwap(fake_.door, "/bin/sh", "/C x").error, EACCES); });
  EXPECT_FALSE(ended);
}

// The spawner watches for a stop while the child runs: once the host was
// asked to stop it passes SIGTERM on, and the door then ends with 101. No
// child starts once a stop was asked for.
TEST_F(ExecSwapDoorTest, AStopWhileTheChildRunsEndsTheDoorWith101) {
  bool stop = false;
  fake_.door.host.stop_requested = [&stop] { return stop; };
  std::vector<int> seen;
  // Runs in place of the child, inside the call to ExecSwap. A failed ASSERT here leaves the
  // lambda, not the test.
  fake_.spawner.during = [&](const platform::ChildRequest& request) {
    ASSERT_TRUE(request.stop_signal);
    seen.push_back(request.stop_signal());
    stop = true;  // the BBS resets the node while the child runs
    seen.push_back(request.stop_signal());
  };
  fake_.spawner.result = {platform::ChildEnd::kStopped, 0, SIGTERM};
  EXPECT_EQ(EndCode([&] { ExecSwap(fake_.door, "/bin/sh", "/C chat"); }), std::optional<int>(kExitCarrierLost));
  EXPECT_EQ(seen, (std::vector<int>{0, SIGTERM}));
  // `stop` is still true, so this call ends the door before it reaches the spawner and the count
  // below stays at one.
  EXPECT_EQ(EndCode([&] { ExecSwap(fake_.door, "/bin/sh", "/C chat"); }), std::optional<int>(kExitCarrierLost));
  EXPECT_EQ(fake_.spawner.requests().size(), 1u);
}

// Whatever the child lacks, the door ends with 0 through its exit routine,
// "Swap error" below the closing screen and on the log descriptor, and a
// line in the door's log naming what could not be had.
TEST_F(ExecSwapDoorTest, AChildThatLacksResourcesEndsTheDoorWithSwapError) {
  struct Case {
    int error;
    std::string logged;
  };
  for (const Case& c : std::vector<Case>{
           {EAGAIN, "Swap error: no process to be had for /bin/sh (Resource temporarily unavailable)"},
           {ENOMEM, "Swap error: no memory to be had for /bin/sh (Cannot allocate memory)"},
           {EMFILE, "Swap error: no descriptor to be had for /bin/sh (Too many open files)"},
       }) {
    FakeDoor fake({"/L"});
    int log[2];
    ASSERT_EQ(pipe2(log, O_CLOEXEC), 0);
    fake.door.host.log_fd = log[1];
    fake.StartSession(/*local=*/true);
    fake.spawner.result = {platform::ChildEnd::kNoResources, 0, 0, c.error};
    const std::optional<int> ended = EndCode([&] { ExecSwap(fake.door, "/bin/sh", "/C chat"); });
    ASSERT_EQ(ended, std::optional<int>(kExitNormal)) << c.error;
    EXPECT_EQ(DoorExit(fake.door, *ended), 0);
    // Below the closing screen, where it stays readable.
    EXPECT_EQ(fake.door.screen.RowText(3).substr(0, 10), "Swap error");
    close(log[1]);
    char buffer[64] = {};
    const ssize_t got = read(log[0], buffer, sizeof buffer - 1);
    close(log[0]);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "Swap error\n");
    ASSERT_FALSE(fake.log.lines().empty());
    const std::string& line = fake.log.lines()[0];
    EXPECT_EQ(line.substr(line.find("Swap error")), c.logged + "\n");
  }
}

TEST_F(ExecSwapDoorTest, ALongCommandReachesARealChildWhole) {
  platform::ProcessSpawner real;
  fake_.door.host.spawner = &real;
  const std::string word(400, 'k');
  platform::ChildRequest child;
  child.working_directory = scratch_.path().string();
  // printf adds no newline, so "out" holds exactly the 400 characters of the word, well over the
  // 255 that ExpandMacros allows.
  const platform::ChildResult result = ExecSwap(fake_.door, "/bin/sh", "/C printf %s " + word + " > out", child);
  EXPECT_TRUE(result.Succeeded()) << platform::DescribeChildResult(result);
  EXPECT_EQ(testsupport::ReadHostFile(scratch_.path() / "out").size(), word.size());
}

}  // namespace
}  // namespace kelvane
