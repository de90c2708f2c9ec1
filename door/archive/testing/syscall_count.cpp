#include "door/archive/testing/syscall_count.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvane::archive_testing {

std::optional<std::uint64_t> CountSystemCalls(const std::function<void()>& work) {
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(1);
    raise(SIGSTOP);
    work();
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return std::nullopt;
  // Syscall stops are then told from signal stops by bit 7 of the signal.
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  std::uint64_t stops = 0;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0) return std::nullopt;
    if (waitpid(child, &status, 0) != child) return std::nullopt;
    if (WIFEXITED(status)) break;
    if (WIFSIGNALED(status)) return std::nullopt;
    deliver = 0;
    if (WIFSTOPPED(status)) {
      if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        ++stops;
      } else {
        deliver = WSTOPSIG(status);
      }
    }
  }
  // Each call stops on entry and on return, the final exit only on entry.
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return std::nullopt;
  return (stops + 1) / 2;
}

}  // namespace kelvane::archive_testing
