// What one child program costs the door in wall time: posix_spawn and
// waitpid of /bin/true alone, the platform's spawner, RunProgram around it
// (the clock, the line, the streams), the same through the interpreter, and
// separately the door's own part: lending the sysop's terminal and taking
// it back with a full repaint.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "door/launch/external_programs.h"
#include "door/session/testing/fake_door.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "testsupport/pseudo_terminal.h"

extern char** environ;

namespace {

void BM_PosixSpawnAndWaitpid(benchmark::State& state) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_PosixSpawnAndWaitpid)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ProcessSpawner(benchmark::State& state) {
  platform::ProcessSpawner spawner;
  platform::ChildRequest request;
  request.program = "/bin/true";
  for (auto _ : state) benchmark::DoNotOptimize(spawner.Run(request));
}
BENCHMARK(BM_ProcessSpawner)->UseRealTime()->Unit(benchmark::kMicrosecond);

// RunProgram on a door with a caller's line, no sysop terminal.
void RunProgramOnADoor(benchmark::State& state, std::string_view program, std::string_view args) {
  kelvane::testing::FakeDoor fake({"/M1"});
  platform::ProcessSpawner spawner;
  fake.door.host.spawner = &spawner;
  fake.StartSession(/*local=*/false);
  for (auto _ : state) benchmark::DoNotOptimize(kelvane::RunProgram(fake.door, program, args));
}

void BM_RunProgram(benchmark::State& state) {
  RunProgramOnADoor(state, "/bin/true", "");
}
BENCHMARK(BM_RunProgram)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_RunCommandThroughTheShell(benchmark::State& state) {
  RunProgramOnADoor(state, "/bin/sh", "/C true");
}
BENCHMARK(BM_RunCommandThroughTheShell)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The sysop's terminal lent and taken back, with the full repaint of a
// screen full of colours, on a pseudo-terminal.
void BM_LendAndRepaintTheSysopsTerminal(benchmark::State& state) {
  testsupport::PseudoTerminal terminal;
  platform::TextScreen screen;
  for (int row = 1; row <= platform::kScreenRows; ++row) {
    screen.DirectWrite(1, row, std::string(platform::kScreenColumns, static_cast<char>('A' + row)),
                       static_cast<std::uint8_t>(row * 7 % 128));
  }
  const int fd = ::open(terminal.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  platform::TerminalKeyboard keyboard(fd);
  platform::TerminalRenderer renderer(screen);
  if (!renderer.Open(fd, "xterm-256color")) {
    state.SkipWithError("no terminal");
    return;
  }
  for (auto _ : state) {
    renderer.Suspend();
    keyboard.Suspend();
    keyboard.Resume();
    renderer.Resume();
  }
  renderer.Close();
  keyboard.Close();
  ::close(fd);
}
BENCHMARK(BM_LendAndRepaintTheSysopsTerminal)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
