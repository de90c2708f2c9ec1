// Child processes: one program run to its end while the parent waits, the
// way a DOS program runs another with EXEC and carries on when it ends.
//
// ChildSpawner::Run starts the program with posix_spawn (fork and execve
// for a child with a file-size limit; no shell in between) and waits for it, restarting the wait when a signal
// interrupts it. While the child runs the parent ignores SIGINT and SIGQUIT, as system() does, so a Ctrl-C on the
// terminal reaches only the child (when the request watches for a stop, a SIGINT sent by another process still reaches
// the parent's own handler); the child starts with SIGINT, SIGQUIT, SIGXFSZ and SIGCHLD at their defaults and no signal
// blocked. The caller chooses everything else the child gets:
//   - its standard input, output and error (a descriptor of the parent, or
//     /dev/null); or bytes of the parent's written to its standard input, and
//     its standard output collected for the parent, each through a pipe
//     (fed and drained at once, so neither side waits for the other with a
//     full pipe);
//   - descriptors that stay open under their own numbers; every other
//     descriptor of the parent is closed in the child;
//   - a working directory (by path, or a directory held by descriptor), and
//     a directory put first on its PATH;
//   - a file-size limit (RLIMIT_FSIZE, soft and hard, so the child cannot
//     raise it): a write past it ends the child with SIGXFSZ (a shell that
//     reports such an end of its command as exit code 128 + SIGXFSZ counts
//     the same; a shell that runs on after it hides it);
//   - a wall-clock limit: the child is made the leader of a process group of
//     its own, and when the time is up its whole tree is killed;
//   - a stop watch: when the parent is asked to stop while it waits (a BBS
//     resetting the node sends SIGTERM), the signal is passed on to the
//     child's whole tree; what has not ended within a short grace time is
//     killed, and the wait ends;
//   - a line watch: when the line the child was given hangs up, its whole
//     tree is stopped the same way, with SIGTERM.
// The child's tree is everything it started, also what left its process
// group or session: the parent is made the subreaper of what it starts, so
// a descendant whose parent ends is given to it rather than to init, and
// stays known (platform/child_tree.h). Whatever the tree still runs when
// the child ends is stopped then (SIGTERM, SIGKILL after the grace time),
// so no descendant outlives the child.
// The result says how the child ended: exited with a code, killed by a
// signal, stopped by one of the limits, or never run — for lack of
// resources (no process, memory, pipe or descriptor to be had:
// IsResourceError) or because the program could not be executed (missing,
// not executable, a bad working directory).
//
// ChildSpawner is the seam for tests; ProcessSpawner is the real one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ChildRequest {
  // A path, or a bare name looked up on the child's PATH.
  std::string program;
  // argv[1] onward; argv[0] is the program as given.
  std::vector<std::string> args;
  // Descriptors of the parent for the child's standard streams; -1 for
  // /dev/null.
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  // Written to the child's standard input through a pipe, in place of
  // stdin_fd; the pipe closes once all is written or the child stops
  // reading (which is no failure). Empty: stdin_fd.
  std::optional<std::string> input;
  // Given: the child's standard output is collected here through a pipe,
  // in place of stdout_fd, until the child and what it started have closed
  // it (or a limit or a watch ended the wait).
  std::string* output = nullptr;
  // Kept open in the child under their own numbers (above 2).
  std::vector<int> keep_fds;
  // Empty: the parent's.
  std::string working_directory;
  // A directory held by descriptor (platform/owned_directory.h) the child
  // starts in, in place of working_directory; -1 for none. The child gets
  // it without a path, so a name swapped meanwhile cannot move it elsewhere.
  int working_directory_fd = -1;
  // Empty: PATH as the parent has it.
  std::string path_first;
  std::optional<std::uint64_t> file_size_limit;  // bytes
  std::optional<std::chrono::milliseconds> time_limit;
  // Looked at while the child runs: the signal the parent was asked to stop
  // with (SIGTERM, SIGINT), 0 while there is none. Empty: no stop watch.
  std::function<int()> stop_signal;
  // Looked at while the child runs, like stop_signal: true once the line
  // the child was given (the caller's connection) has hung up. Its whole
  // tree is then stopped as for a stop, with SIGTERM. Empty: no watch.
  std::function<bool()> line_dropped;
  // How long a child passed the stop signal has to end before SIGKILL.
  std::chrono::milliseconds stop_grace{kDefaultStopGrace};
  // The clock the time limit and the grace times are measured on. Empty:
  // the steady clock. Tests give one of their own, which ends a limit or a
  // grace time at the moment they choose (it is read on the waiting thread).
  std::function<std::chrono::steady_clock::time_point()> clock;

  static constexpr std::chrono::milliseconds kDefaultStopGrace{3000};
};

enum class ChildEnd : std::uint8_t {
  kExited,          // exit_code holds its code
  kKilledBySignal,  // signal holds the signal
  kFileSizeLimit,   // a write went past the file-size limit
  kTimeLimit,       // the wall-clock limit ran out; its process group was killed
  kStopped,         // the parent was asked to stop: the child was passed the signal (signal: how it ended, if by one)
  kHungUp,          // the line the child was given hung up: its tree was stopped (signal as for kStopped)
  kNoResources,     // the system lacked what the child needs (error: EAGAIN, ENOMEM, EMFILE, ENFILE)
  kNotExecuted,     // the program could not be run (error: ENOENT, EACCES, ENOEXEC, ...)
};

struct ChildResult {
  ChildEnd end = ChildEnd::kNotExecuted;
  int exit_code = 0;
  int signal = 0;
  int error = 0;  // errno for kNoResources and kNotExecuted

  // True when the child exited with code 0.
  bool Succeeded() const { return end == ChildEnd::kExited && exit_code == 0; }
  // True when a limit of the request stopped it: what it wrote may be cut short.
  bool StoppedByLimit() const { return end == ChildEnd::kFileSizeLimit || end == ChildEnd::kTimeLimit; }
};

// How the result reads in a log line: "exited with code 3", "killed by
// signal 9", "stopped by the file-size limit", ...
std::string DescribeChildResult(const ChildResult& result);

// Whether an error number says that the system lacks what a child needs
// (EAGAIN processes, ENOMEM memory, EMFILE and ENFILE descriptors): such a
// failure is kNoResources, whether the process could not be made or failed
// for it before the program ran.
bool IsResourceError(int error);
// What was lacking, by the error of a kNoResources result: "process",
// "memory", "descriptor".
std::string_view LackingResource(int error);

// The program's path: as given when it holds a "/", else the first
// executable regular file of that name in the directories of `path`, a list
// like PATH's (an empty entry is the current directory). Empty when none is
// found.
std::string FindProgram(const std::string& program, const std::string& path);

class ChildSpawner {
 public:
  virtual ~ChildSpawner() = default;
  // Runs the child to its end.
  virtual ChildResult Run(const ChildRequest& request) = 0;
};

class ProcessSpawner final : public ChildSpawner {
 public:
  ChildResult Run(const ChildRequest& request) override;
};

}  // namespace platform
