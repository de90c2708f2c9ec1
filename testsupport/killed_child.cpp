#include "testsupport/killed_child.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

std::optional<KilledChildEnd> RunKilledAtSystemCall(const std::function<void()>& work, std::uint64_t call) {
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(1);
    raise(SIGSTOP);
    work();
    _exit(0);
  }
  const auto give_up = [child] {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return std::nullopt;
  };
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return give_up();
  // Syscall stops are told from signal stops by bit 7 of the signal; the
  // child dies with this process should the test end meanwhile.
  ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  // Each call stops on entry and on return: the entries are the odd stops.
  std::uint64_t stops = 0;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, child, nullptr, deliver) != 0) return give_up();
    if (waitpid(child, &status, 0) != child) return give_up();
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? std::optional(KilledChildEnd::kFinished) : std::nullopt;
    if (WIFSIGNALED(status)) return std::nullopt;
    deliver = 0;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);
      continue;
    }
    if (++stops == 2 * call - 1) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return KilledChildEnd::kKilled;
    }
  }
}

}  // namespace testsupport
