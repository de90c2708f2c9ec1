#include "testsupport/traced_child.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {

enum class TraceEnd : std::uint8_t { kFinished, kStopped, kFailed };

// Runs `work` in a traced child and calls `on_entry` with 1, 2, 3, ... as
// the child enters each system call; when it returns false the child is
// killed there. A child that fails, dies of a signal or cannot be traced
// ends the trace as failed.
TraceEnd TraceSystemCalls(const std::function<void()>& work, const std::function<bool(std::uint64_t)>& on_entry) {
  const pid_t child = fork();
  if (child < 0) return TraceEnd::kFailed;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(1);
    raise(SIGSTOP);
    work();
    _exit(0);
  }
  const auto kill_child = [child] {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  };
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    kill_child();
    return TraceEnd::kFailed;
  }
  // Syscall stops are told from signal stops by bit 7 of the signal; the
  // child dies with this process should the test end meanwhile.
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  // Each call stops on entry and on return: the entries are the odd stops.
  std::uint64_t stops = 0;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0 || waitpid(child, &status, 0) != child) {
      kill_child();
      return TraceEnd::kFailed;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? TraceEnd::kFinished : TraceEnd::kFailed;
    if (WIFSIGNALED(status)) return TraceEnd::kFailed;
    deliver = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);
      continue;
    }
    if (++stops % 2 == 1 && !on_entry((stops + 1) / 2)) {
      kill_child();
      return TraceEnd::kStopped;
    }
  }
}

}  // namespace

std::optional<std::uint64_t> CountSystemCalls(const std::function<void()>& work) {
  std::uint64_t calls = 0;
  const TraceEnd end = TraceSystemCalls(work, [&calls](std::uint64_t entered) {
    calls = entered;
    return true;
  });
  if (end != TraceEnd::kFinished) return std::nullopt;
  return calls;
}

std::optional<KilledChildEnd> RunKilledAtSystemCall(const std::function<void()>& work, std::uint64_t call) {
  switch (TraceSystemCalls(work, [call](std::uint64_t entered) { return entered != call; })) {
    case TraceEnd::kFinished:
      return KilledChildEnd::kFinished;
    case TraceEnd::kStopped:
      return KilledChildEnd::kKilled;
    case TraceEnd::kFailed:
      break;
  }
  return std::nullopt;
}

}  // namespace testsupport
