/*
 * Runs an archiver as a child process and passes on how it ended. RunProgram, RunForOutput and
 * CaptureOutput all go through Run and ask for more in turn: a child that was started, one that
 * exited, one that exited with 0. EndLike then ends the wrapper itself the way the child ended, so
 * its caller sees the archiver's own exit code or signal.
 */
#include "archivers/archiver_process.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "platform/descriptor.h"

namespace kelvane::archivers {
namespace {

// The status a POSIX shell gives for a command it cannot find.
constexpr int kNotStarted = 127;

// One of the wrapper's standard streams for the archiver, as it stands (the
// spawner's /dev/null where the wrapper has none open).
int Inherited(int fd) {
  return platform::IsOpen(fd) ? fd : -1;
}

std::optional<platform::ChildResult> Run(const std::vector<std::string>& argv, int archive_fd,
                                         const std::optional<std::string>& input, std::string* output) {
  if (argv.empty()) return std::nullopt;
  platform::ChildRequest request;
  request.program = argv.front();
  request.args.assign(argv.begin() + 1, argv.end());
  request.stdin_fd = Inherited(STDIN_FILENO);
  request.stdout_fd = Inherited(STDOUT_FILENO);
  request.stderr_fd = Inherited(STDERR_FILENO);
  request.input = input;
  request.output = output;
  // The alias path names the archive by its number under /proc/self/fd, which the child resolves
  // in its own table, so the descriptor must stay open there under the same number.
  if (archive_fd >= 0) request.keep_fds.push_back(archive_fd);
  const platform::ChildResult result = platform::ProcessSpawner().Run(request);
  // These two ends become an empty result, which EndLike turns into 127. A child that ran and
  // ended badly still gives a result.
  if (result.end == platform::ChildEnd::kNotExecuted || result.end == platform::ChildEnd::kNoResources) {
    return std::nullopt;
  }
  return result;
}

}  // namespace

std::optional<platform::ChildResult> RunProgram(const std::vector<std::string>& argv, int archive_fd,
                                                const std::optional<std::string>& input) {
  return Run(argv, archive_fd, input, nullptr);
}

std::optional<ProgramOutput> RunForOutput(const std::vector<std::string>& argv, int archive_fd,
                                          const std::optional<std::string>& input) {
  ProgramOutput output;
  const std::optional<platform::ChildResult> result = Run(argv, archive_fd, input, &output.text);
  // A child ended by a signal may have written only part of its listing, so its text is dropped.
  if (!result || result->end != platform::ChildEnd::kExited) return std::nullopt;
  output.exit_code = result->exit_code;
  return output;
}

std::optional<std::string> CaptureOutput(const std::vector<std::string>& argv, int archive_fd) {
  std::optional<ProgramOutput> output = RunForOutput(argv, archive_fd);
  if (!output || output->exit_code != 0) return std::nullopt;
  return std::move(output->text);
}

bool OnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  return path != nullptr && !platform::FindProgram(std::string(program), path).empty();
}

void EndLike(const std::optional<platform::ChildResult>& result) {
  // _Exit runs no destructors or atexit handlers, so cleanup has to be done before this function
  // is called.
  if (!result) std::_Exit(kNotStarted);
  if (result->end == platform::ChildEnd::kExited) std::_Exit(result->exit_code);
  if (result->signal != 0) {
    // An ignored or blocked signal would let raise return with the process still running, hence
    // the default action and the unblocking first.
    signal(result->signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, result->signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(result->signal);
  }
  // Reached when no signal was recorded, or when its default action does not end a process, as
  // with SIGCHLD.
  std::_Exit(1);
}

}  // namespace kelvane::archivers
