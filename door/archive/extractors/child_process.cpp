/*
 * Starts programs with posix_spawnp, moves data through their pipes and reaps them with waitpid.
 * RunProgram writes all the input before it waits and leaves the output alone; RunForOutput polls
 * both pipes and waits once the output has ended. EndLike takes the raw wait status RunProgram
 * returns and ends the calling process. Giving input leaves SIGPIPE ignored in the caller
 * afterwards.
 */
#include "door/archive/extractors/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/spawn.h"

extern char** environ;

namespace kelvane::extractors {
namespace {

// The code shells also give for a command that is not found.
constexpr int kNotStarted = 127;

// The pointers borrow from `argv`, which must outlive the result; the null marks the end of the
// list.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const std::string& arg : argv) out.push_back(const_cast<char*>(arg.c_str()));
  out.push_back(nullptr);
  return out;
}

// Goes on after a partial write or EINTR. Any other error, such as EPIPE from a program that
// stopped reading, silently drops the rest.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::optional<int> Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return status;
}

// Starts argv with `stdin_fd` and `stdout_fd` (-1: unchanged) in place.
std::optional<pid_t> Spawn(const std::vector<std::string>& argv, int stdin_fd, int stdout_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copy, so the child keeps its standard streams while the
  // original pipe descriptors close at exec.
  if (stdin_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdin_fd, STDIN_FILENO);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
  std::vector<char*> args = ArgvOf(argv);
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return std::nullopt;
  return pid;
}

}  // namespace

std::optional<int> RunProgram(const std::vector<std::string>& argv, const std::optional<std::string>& input) {
  if (argv.empty()) return std::nullopt;
  int pipe_fds[2] = {-1, -1};
  // Without O_CLOEXEC the child would hold the write end too and never see its input end.
  if (input && pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
  const std::optional<pid_t> pid = Spawn(argv, input ? pipe_fds[0] : -1, -1);
  if (input) {
    // Closed before writing, so that a child that has exited gives EPIPE instead of a wait on a
    // full pipe.
    close(pipe_fds[0]);
    // A reader that is gone must not end the wrapper with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    if (pid) WriteAll(pipe_fds[1], *input);
    // This is the child's end of input, and it has to come before Wait: a program that reads to
    // the end would not exit otherwise.
    close(pipe_fds[1]);
  }
  if (!pid) return std::nullopt;
  return Wait(*pid);
}

std::optional<ProgramOutput> RunForOutput(const std::vector<std::string>& argv,
                                          const std::optional<std::string>& input) {
  if (argv.empty()) return std::nullopt;
  int out_fds[2];
  if (pipe2(out_fds, O_CLOEXEC) != 0) return std::nullopt;
  int in_fds[2] = {-1, -1};
  if (input && pipe2(in_fds, O_CLOEXEC) != 0) {
    close(out_fds[0]);
    close(out_fds[1]);
    return std::nullopt;
  }
  const std::optional<pid_t> pid = Spawn(argv, in_fds[0], out_fds[1]);
  // While this copy of the write end is open, read never reports the end of the output and the
  // loop below would not finish.
  close(out_fds[1]);
  if (input) close(in_fds[0]);
  // The input goes in while the output comes out, so that neither side
  // waits for the other with a full pipe.
  std::string_view pending = input ? std::string_view(*input) : std::string_view();
  int in_fd = input ? in_fds[1] : -1;
  if (input) signal(SIGPIPE, SIG_IGN);
  if (in_fd >= 0 && (!pid || pending.empty())) {
    close(in_fd);
    in_fd = -1;
  }
  // poll promises only some room; a blocking write of more than that would stop here while the
  // output pipe fills.
  if (in_fd >= 0) fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
  ProgramOutput output;
  while (pid) {
    pollfd fds[2] = {{out_fds[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    if (poll(fds, in_fd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // An error event counts as well: when the reader is gone, the write fails with EPIPE and the
    // input is closed.
    if (in_fd >= 0 && fds[1].revents != 0) {
      const ssize_t put = write(in_fd, pending.data(), pending.size());
      if (put > 0) pending.remove_prefix(static_cast<std::size_t>(put));
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || pending.empty()) {
        close(in_fd);
        in_fd = -1;
      }
    }
    // A hang-up also lands here; read first hands over what is still buffered, then returns 0,
    // which ends the loop.
    if (fds[0].revents != 0) {
      char buffer[8192];
      const ssize_t got = read(out_fds[0], buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      output.text.append(buffer, static_cast<std::size_t>(got));
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_fds[0]);
  if (!pid) return std::nullopt;
  const std::optional<int> status = Wait(*pid);
  if (!status || !WIFEXITED(*status)) return std::nullopt;
  output.exit_code = WEXITSTATUS(*status);
  return output;
}

std::optional<std::string> CaptureOutput(const std::vector<std::string>& argv) {
  std::optional<ProgramOutput> output = RunForOutput(argv);
  if (!output || output->exit_code != 0) return std::nullopt;
  return std::move(output->text);
}

bool OnPath(std::string_view program) {
  const char* path = std::getenv("PATH");
  return path != nullptr && !platform::FindProgram(std::string(program), path).empty();
}

void EndLike(const std::optional<int>& wait_status) {
  if (!wait_status) std::_Exit(kNotStarted);
  if (WIFSIGNALED(*wait_status)) {
    const int sig = WTERMSIG(*wait_status);
    // An ignored or blocked signal would not end this process, so the default action is restored
    // and the signal unblocked before raise.
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
  }
  // Reached after a normal exit, or with 1 if raise returned. _Exit runs no exit handlers and
  // flushes no stdio buffers.
  std::_Exit(WIFEXITED(*wait_status) ? WEXITSTATUS(*wait_status) : 1);
}

}  // namespace kelvane::extractors
