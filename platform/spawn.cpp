// A child is made with posix_spawn, which starts it without copying the
// door's memory (the kernel's vfork under it) and sets up its streams,
// descriptors, directory, signals and process group with file actions and
// attributes. A child with a file-size limit is made with fork and execve
// instead, since posix_spawn cannot set a limit for the child alone: with
// everything prepared beforehand, only async-signal-safe calls are made
// between the two, and a pipe that closes on exec tells the parent whether
// the execve happened or, if not, its errno.
#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>

#include "platform/child_tree.h"

extern char** environ;

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// PATH when the parent has none, as the shells take it.
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";
// How often a child with a time limit is looked at when no pidfd can be had.
constexpr long kPollIntervalNs = 5'000'000;
// A shell reports a command killed by signal n as exit code 128 + n.
constexpr int kShellSignalBase = 128;

// The signals the child gets at their defaults whatever the parent does
// with them.
constexpr std::array<int, 4> kDefaultInChild = {SIGINT, SIGQUIT, SIGXFSZ, SIGCHLD};

// How often a wait with a stop watch looks at it. The stop signal's handler
// interrupts the wait at once; this only covers a signal that comes just
// before the wait begins.
constexpr int kStopLookMs = 50;

// The parent's own SIGINT action while a watched child runs.
struct sigaction g_parent_interrupt {};

// SIGINT while a watched child runs: Ctrl-C on the terminal (sent by the
// kernel) is the child's, which gets it as well; one sent by a process (a
// BBS, a sysop's kill) goes to the parent's own action, which asks it to stop.
extern "C" void OnInterruptWhileChildRuns(int signal_number, siginfo_t* info, void* context) {
  if (info != nullptr && info->si_code == SI_KERNEL) return;
  const struct sigaction& own = g_parent_interrupt;
  if ((own.sa_flags & SA_SIGINFO) != 0) {
    if (own.sa_sigaction != nullptr) own.sa_sigaction(signal_number, info, context);
  } else if (own.sa_handler == SIG_DFL) {
    // Delivered again once this handler returns, and then it ends the parent.
    sigaction(SIGINT, &own, nullptr);
    raise(SIGINT);
  } else if (own.sa_handler != SIG_IGN) {
    own.sa_handler(signal_number);
  }
}

// What the parent sets while the child runs, and puts back afterwards:
// SIGQUIT ignored; SIGINT ignored too, or, when the parent watches for a
// stop, taken only from other processes (OnInterruptWhileChildRuns); SIGCHLD
// at its default so the child can be waited for even when the parent was
// started with it ignored.
class ParentSignals {
 public:
  explicit ParentSignals(bool watched) {
    Set(SIGQUIT, SIG_IGN);
    Set(SIGCHLD, SIG_DFL);
    if (!watched) {
      Set(SIGINT, SIG_IGN);
      return;
    }
    struct sigaction action {};
    action.sa_sigaction = OnInterruptWhileChildRuns;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    signals_[count_] = SIGINT;
    sigaction(SIGINT, nullptr, &g_parent_interrupt);
    sigaction(SIGINT, &action, &saved_[count_]);
    ++count_;
  }
  ~ParentSignals() {
    while (count_ > 0) {
      --count_;
      sigaction(signals_[count_], &saved_[count_], nullptr);
    }
  }
  ParentSignals(const ParentSignals&) = delete;
  ParentSignals& operator=(const ParentSignals&) = delete;

 private:
  void Set(int signal_number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    signals_[count_] = signal_number;
    sigaction(signal_number, &action, &saved_[count_]);
    ++count_;
  }
  std::array<int, 3> signals_{};
  std::array<struct sigaction, 3> saved_{};
  std::size_t count_ = 0;
};

// A descriptor closed when this goes out of scope.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { Reset(); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The child's environment: the parent's, with `path_first` put in front of
// PATH.
std::vector<std::string> ChildEnvironment(const std::string& path_first, std::string* child_path) {
  std::vector<std::string> env;
  const char* parent_path = std::getenv("PATH");
  *child_path = parent_path != nullptr ? parent_path : kDefaultPath;
  if (!path_first.empty()) *child_path = path_first + ":" + *child_path;
  bool path_seen = false;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "PATH=", 5) == 0) {
      if (path_seen) continue;
      path_seen = true;
      env.push_back("PATH=" + *child_path);
    } else {
      env.emplace_back(*entry);
    }
  }
  if (!path_seen && !path_first.empty()) env.push_back("PATH=" + *child_path);
  return env;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Everything the child does between fork and execve, with the values
// prepared by the parent.
struct ChildPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  std::array<int, 3> stdio{-1, -1, -1};
  const int* keep = nullptr;  // sorted, the error pipe among them
  std::size_t keep_count = 0;
  int lowest_free = 3;  // above every descriptor the child keeps
  unsigned int open_max = 1024;
  int error_fd = -1;
  const char* working_directory = nullptr;
  int working_directory_fd = -1;
  bool own_group = false;
  bool limit_file_size = false;
  rlimit file_size{};
};

[[noreturn]] void FailInChild(int error_fd) {
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = ::write(error_fd, &error, sizeof error);
  _exit(127);
}

void CloseAllBut(const ChildPlan& plan) {
  unsigned int from = 3;
  for (std::size_t i = 0; i <= plan.keep_count; ++i) {
    const unsigned int to = i < plan.keep_count ? static_cast<unsigned int>(plan.keep[i]) : UINT_MAX;
    if (to > from) {
      if (close_range(from, to - 1, 0) != 0) {
        // A kernel without close_range: close one by one up to the limit.
        const unsigned int last = std::min(to - 1, plan.open_max);
        for (unsigned int fd = from; fd <= last; ++fd) ::close(static_cast<int>(fd));
      }
    }
    if (i < plan.keep_count) from = to + 1;
  }
}

[[noreturn]] void RunChild(const ChildPlan& plan) {
  if (plan.own_group) setpgid(0, 0);
  // First, while the descriptor is still open under its number.
  if (plan.working_directory_fd >= 0 && fchdir(plan.working_directory_fd) != 0) FailInChild(plan.error_fd);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kDefaultInChild) sigaction(signal_number, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  // The sources go above everything kept first, so that moving one onto 0,
  // 1 or 2 cannot overwrite another that is still to be moved.
  std::array<int, 3> moved{-1, -1, -1};
  for (std::size_t i = 0; i < 3; ++i) {
    moved[i] = fcntl(plan.stdio[i], F_DUPFD_CLOEXEC, plan.lowest_free);
    if (moved[i] < 0) FailInChild(plan.error_fd);
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (dup2(moved[i], static_cast<int>(i)) < 0) FailInChild(plan.error_fd);
  }
  for (std::size_t i = 0; i < plan.keep_count; ++i) {
    if (plan.keep[i] != plan.error_fd && fcntl(plan.keep[i], F_SETFD, 0) != 0) FailInChild(plan.error_fd);
  }
  CloseAllBut(plan);

  if (plan.working_directory != nullptr && chdir(plan.working_directory) != 0) FailInChild(plan.error_fd);
  if (plan.limit_file_size && setrlimit(RLIMIT_FSIZE, &plan.file_size) != 0) FailInChild(plan.error_fd);
  execve(plan.program, plan.argv, plan.envp);
  FailInChild(plan.error_fd);
}

// Reads the errno the child sent before it gave up; 0 once the pipe closed
// at a successful execve.
int ReadChildError(int fd) {
  int error = 0;
  std::size_t got = 0;
  while (got < sizeof error) {
    const ssize_t n = ::read(fd, reinterpret_cast<char*>(&error) + got, sizeof error - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == sizeof error ? error : 0;
}

// The descriptors of the child's streams are first moved above every
// descriptor named in the plan, so that moving one onto 0, 1 or 2 cannot
// overwrite another that is still to be moved.
int FirstAbove(const ChildPlan& plan) {
  int above = plan.lowest_free;
  for (const int fd : plan.stdio) above = std::max(above, fd + 1);
  return above;
}

// Whether the three descriptors from `first` on lie within the process's
// limit of descriptors; when they do not, the child lacks descriptors
// (EMFILE) as surely as if none were free.
bool RoomForStreamsFrom(int first) {
  return first + 2 < getdtablesize();
}

// Starts the child of `plan` with posix_spawn: 0 and its pid, or the errno
// of what failed (the execve, a file action, or making the process).
int SpawnChild(const ChildPlan& plan, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0) return error;
  if (const int error = posix_spawnattr_init(&attributes); error != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return error;
  }
  int error = 0;
  const auto add = [&error](int result) {
    if (error == 0) error = result;
  };
  // First, while the descriptor is still open under its number.
  if (plan.working_directory_fd >= 0) {
    add(posix_spawn_file_actions_addfchdir_np(&actions, plan.working_directory_fd));
  }
  const int moved = FirstAbove(plan);
  if (!RoomForStreamsFrom(moved)) add(EMFILE);
  for (int i = 0; i < 3; ++i) add(posix_spawn_file_actions_adddup2(&actions, plan.stdio[i], moved + i));
  for (int i = 0; i < 3; ++i) add(posix_spawn_file_actions_adddup2(&actions, moved + i, i));
  // A descriptor put onto itself loses its close-on-exec flag.
  for (std::size_t i = 0; i < plan.keep_count; ++i) {
    add(posix_spawn_file_actions_adddup2(&actions, plan.keep[i], plan.keep[i]));
  }
  std::size_t next_kept = 0;
  for (int fd = 3; fd < plan.lowest_free; ++fd) {
    while (next_kept < plan.keep_count && plan.keep[next_kept] < fd) ++next_kept;
    if (next_kept < plan.keep_count && plan.keep[next_kept] == fd) continue;
    add(posix_spawn_file_actions_addclose(&actions, fd));
  }
  add(posix_spawn_file_actions_addclosefrom_np(&actions, plan.lowest_free));
  if (plan.working_directory != nullptr) add(posix_spawn_file_actions_addchdir_np(&actions, plan.working_directory));

  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal_number : kDefaultInChild) sigaddset(&defaults, signal_number);
  sigset_t none;
  sigemptyset(&none);
  add(posix_spawnattr_setsigdefault(&attributes, &defaults));
  add(posix_spawnattr_setsigmask(&attributes, &none));
  if (plan.own_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    add(posix_spawnattr_setpgroup(&attributes, 0));
  }
  add(posix_spawnattr_setflags(&attributes, flags));
  if (error == 0) error = posix_spawn(&pid, plan.program, &actions, &attributes, plan.argv, plan.envp);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error;
}

int WaitForExit(pid_t pid);

// Starts the child of `plan` with fork and execve (RunChild), for what
// posix_spawn cannot do: 0 and its pid, or the errno of what failed.
// `made` tells whether a process was made (and then has been waited for).
int ForkChild(ChildPlan plan, std::vector<int> keep, pid_t& pid, bool& made) {
  made = false;
  std::array<int, 2> error_pipe{-1, -1};
  if (pipe2(error_pipe.data(), O_CLOEXEC) != 0) return errno;
  OwnedFd error_read(error_pipe[0]);
  OwnedFd error_write(error_pipe[1]);
  keep.push_back(error_write.get());
  std::sort(keep.begin(), keep.end());
  plan.keep = keep.data();
  plan.keep_count = keep.size();
  plan.lowest_free = std::max(plan.lowest_free, keep.back() + 1);
  plan.error_fd = error_write.get();
  if (!RoomForStreamsFrom(plan.lowest_free)) return EMFILE;
  pid = fork();
  if (pid < 0) return errno;
  if (pid == 0) RunChild(plan);
  made = true;
  // Set on both sides, so that the group exists whichever runs first.
  if (plan.own_group) setpgid(pid, pid);
  error_write.Reset();
  const int child_error = ReadChildError(error_read.get());
  if (child_error != 0) WaitForExit(pid);
  return child_error;
}

int WaitForExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return status;
}

enum class WaitEnd : std::uint8_t { kEnded, kDeadline, kStop, kHungUp };

// What the watches of a request say now: a stop asked for, the line hung up.
std::optional<WaitEnd> Watched(const ChildRequest& request) {
  if (request.stop_signal && request.stop_signal() != 0) return WaitEnd::kStop;
  if (request.line_dropped && request.line_dropped()) return WaitEnd::kHungUp;
  return std::nullopt;
}

// Waits until the child has ended, the deadline has passed or one of the
// request's watches fires, without reaping the child (so its process group
// stays valid).
WaitEnd WaitForEnd(pid_t pid, Clock::time_point deadline, const ChildRequest& request, const ChildClock& clock) {
  // A clock of the caller's may jump: it is read as often as the watches.
  const bool watched = request.stop_signal || request.line_dropped || request.clock;
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    OwnedFd owned(pidfd);
    for (;;) {
      if (const std::optional<WaitEnd> fired = Watched(request)) return *fired;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock()).count();
      if (left <= 0) return WaitEnd::kDeadline;
      long long timeout = left + 1;
      if (watched) timeout = std::min<long long>(timeout, kStopLookMs);
      pollfd fd{pidfd, POLLIN, 0};
      const int ready = poll(&fd, 1, static_cast<int>(std::min<long long>(timeout, INT_MAX)));
      if (ready > 0) return WaitEnd::kEnded;
      if (ready < 0 && errno != EINTR) break;
    }
  }
  // No pidfd: look every few milliseconds.
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) {
      return WaitEnd::kEnded;
    }
    if (const std::optional<WaitEnd> fired = Watched(request)) return *fired;
    if (clock() >= deadline) return WaitEnd::kDeadline;
    timespec pause{0, kPollIntervalNs};
    nanosleep(&pause, nullptr);
  }
}

// SIGPIPE held back in this thread while the parent feeds a child: a child
// that stops reading ends the feeding (the write fails with EPIPE), not the
// parent. The SIGPIPE such a write raised is taken back before the mask is
// put back.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_only_);
    sigaddset(&pipe_only_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only_, &saved_);
  }
  ~SigpipeHeld() {
    if (raised_ && sigismember(&saved_, SIGPIPE) == 0) {
      const timespec none{0, 0};
      while (sigtimedwait(&pipe_only_, nullptr, &none) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  void Raised() { raised_ = true; }

 private:
  sigset_t pipe_only_{};
  sigset_t saved_{};
  bool raised_ = false;
};

// Feeds `input` to the child through `to_child` and collects what it writes
// on `from_child`, both at once, until the input is all written (or the
// child stopped reading) and the output is closed, the deadline passes or a
// watch of the request fires. Each pipe of the two is closed when it is
// done; one not given (-1) is done from the start.
void ExchangeStreams(OwnedFd& to_child, std::string_view input, OwnedFd& from_child, std::string& output,
                     Clock::time_point deadline, const ChildRequest& request, const ChildClock& clock) {
  if (to_child.get() >= 0 && input.empty()) to_child.Reset();
  if (to_child.get() >= 0) fcntl(to_child.get(), F_SETFL, fcntl(to_child.get(), F_GETFL) | O_NONBLOCK);
  const bool watched = request.stop_signal || request.line_dropped || request.clock;
  SigpipeHeld sigpipe;
  while (to_child.get() >= 0 || from_child.get() >= 0) {
    if (Watched(request)) return;
    long long timeout = -1;
    if (deadline != Clock::time_point::max()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock()).count();
      if (left <= 0) return;
      timeout = std::min<long long>(left + 1, INT_MAX);
    }
    if (watched) timeout = timeout < 0 ? kStopLookMs : std::min<long long>(timeout, kStopLookMs);
    // poll passes over a descriptor of -1.
    std::array<pollfd, 2> fds{{{from_child.get(), POLLIN, 0}, {to_child.get(), POLLOUT, 0}}};
    if (poll(fds.data(), fds.size(), static_cast<int>(timeout)) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) {
      const ssize_t put = ::write(to_child.get(), input.data(), input.size());
      if (put > 0) input.remove_prefix(static_cast<std::size_t>(put));
      if (put < 0 && errno == EPIPE) sigpipe.Raised();
      if ((put < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) to_child.Reset();
    }
    if (fds[0].revents != 0) {
      std::array<char, 8192> buffer;
      const ssize_t got = ::read(from_child.get(), buffer.data(), buffer.size());
      if (got > 0) {
        output.append(buffer.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        from_child.Reset();
      }
    }
  }
}

// A pipe of two descriptors closed on exec; false when none can be had.
bool MakePipe(OwnedFd& read_end, OwnedFd& write_end) {
  std::array<int, 2> fds{-1, -1};
  if (pipe2(fds.data(), O_CLOEXEC) != 0) return false;
  read_end.Reset(fds[0]);
  write_end.Reset(fds[1]);
  return true;
}

ChildResult ResultOf(int status, const ChildRequest& request) {
  ChildResult result;
  if (WIFEXITED(status)) {
    result.end = ChildEnd::kExited;
    result.exit_code = WEXITSTATUS(status);
    if (request.file_size_limit && result.exit_code == kShellSignalBase + SIGXFSZ) {
      result.end = ChildEnd::kFileSizeLimit;
    }
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
    result.end =
        (request.file_size_limit && result.signal == SIGXFSZ) ? ChildEnd::kFileSizeLimit : ChildEnd::kKilledBySignal;
  }
  return result;
}

ChildResult NotExecuted(int error) {
  ChildResult result;
  result.end = ChildEnd::kNotExecuted;
  result.error = error;
  return result;
}

// A child that did not get to run its program: for lack of resources, or
// because the program could not be executed.
ChildResult NotStarted(int error) {
  ChildResult result = NotExecuted(error);
  if (IsResourceError(error)) result.end = ChildEnd::kNoResources;
  return result;
}

}  // namespace

bool IsResourceError(int error) {
  return error == EAGAIN || error == ENOMEM || error == EMFILE || error == ENFILE;
}

std::string_view LackingResource(int error) {
  switch (error) {
    case ENOMEM:
      return "memory";
    case EMFILE:
    case ENFILE:
      return "descriptor";
    default:
      return "process";
  }
}

std::string FindProgram(const std::string& program, const std::string& path) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return program;
  std::size_t at = 0;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find(':', at), path.size());
    std::string dir = path.substr(at, end - at);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    at = end + 1;
  }
  return {};
}

std::string DescribeChildResult(const ChildResult& result) {
  switch (result.end) {
    case ChildEnd::kExited:
      return "exited with code " + std::to_string(result.exit_code);
    case ChildEnd::kKilledBySignal:
      return "killed by signal " + std::to_string(result.signal);
    case ChildEnd::kFileSizeLimit:
      return "stopped by the file-size limit";
    case ChildEnd::kTimeLimit:
      return "stopped by the time limit";
    case ChildEnd::kStopped:
      return "stopped with the door";
    case ChildEnd::kHungUp:
      return "stopped at the caller's hang-up";
    case ChildEnd::kNoResources:
      return std::string("not started: ") + std::strerror(result.error);
    case ChildEnd::kNotExecuted:
      return std::string("not executed: ") + std::strerror(result.error);
  }
  return {};
}

ChildResult ProcessSpawner::Run(const ChildRequest& request) {
  std::string child_path;
  std::vector<std::string> env = ChildEnvironment(request.path_first, &child_path);
  const std::string program = FindProgram(request.program, child_path);
  if (program.empty()) return NotExecuted(ENOENT);

  std::vector<std::string> args;
  args.reserve(request.args.size() + 1);
  args.push_back(request.program);
  args.insert(args.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv = PointersTo(args);
  std::vector<char*> envp = PointersTo(env);

  OwnedFd null_fd;
  if (request.stdin_fd < 0 || request.stdout_fd < 0 || request.stderr_fd < 0) {
    null_fd.Reset(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (null_fd.get() < 0) return NotStarted(errno);
  }
  // The parent's and the child's ends of the pipes for `input` and
  // `output`.
  OwnedFd to_child;
  OwnedFd child_input;
  OwnedFd from_child;
  OwnedFd child_output;
  if (request.input && !MakePipe(child_input, to_child)) return NotStarted(errno);
  if (request.output != nullptr && !MakePipe(from_child, child_output)) return NotStarted(errno);
  std::vector<int> keep;
  for (const int fd : request.keep_fds) {
    if (fd > 2) keep.push_back(fd);
  }
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());

  ChildPlan plan;
  plan.program = program.c_str();
  plan.argv = argv.data();
  plan.envp = envp.data();
  plan.stdio = {request.input           ? child_input.get()
                : request.stdin_fd >= 0 ? request.stdin_fd
                                        : null_fd.get(),
                request.output != nullptr ? child_output.get()
                : request.stdout_fd >= 0  ? request.stdout_fd
                                          : null_fd.get(),
                request.stderr_fd >= 0 ? request.stderr_fd : null_fd.get()};
  plan.keep = keep.data();
  plan.keep_count = keep.size();
  plan.lowest_free = keep.empty() ? 3 : std::max(3, keep.back() + 1);
  plan.working_directory = request.working_directory.empty() ? nullptr : request.working_directory.c_str();
  plan.working_directory_fd = request.working_directory_fd;
  if (plan.working_directory_fd >= 0) plan.working_directory = nullptr;
  plan.own_group = request.time_limit.has_value();
  const long open_max = sysconf(_SC_OPEN_MAX);
  if (open_max > 0) plan.open_max = static_cast<unsigned int>(std::min<long>(open_max, INT_MAX));
  if (request.file_size_limit) {
    rlimit current{};
    getrlimit(RLIMIT_FSIZE, &current);
    rlim_t limit = static_cast<rlim_t>(*request.file_size_limit);
    if (current.rlim_max != RLIM_INFINITY) limit = std::min(limit, current.rlim_max);
    plan.limit_file_size = true;
    plan.file_size = {limit, limit};
  }

  const ParentSignals signals(/*watched=*/static_cast<bool>(request.stop_signal));
  const ChildClock clock = request.clock ? request.clock : ChildClock([] { return Clock::now(); });
  const Clock::time_point started = clock();
  BecomeSubreaper();
  ChildTree tree(clock);
  pid_t pid = -1;
  bool made = false;
  const int start_error = plan.limit_file_size ? ForkChild(plan, keep, pid, made) : SpawnChild(plan, pid);
  // No process, pipe or descriptor to be had, also in a process made that
  // ran out of them before the program ran, is a lack of resources; any
  // other failure a program that could not be executed.
  if (start_error != 0) return NotStarted(start_error);
  tree.SetRoot(pid, plan.own_group);

  const Clock::time_point deadline = request.time_limit ? started + *request.time_limit : Clock::time_point::max();
  std::string discarded;
  std::string& output = request.output != nullptr ? *request.output : discarded;
  child_input.Reset();
  child_output.Reset();
  if (to_child.get() >= 0 || from_child.get() >= 0) {
    ExchangeStreams(to_child, request.input ? std::string_view(*request.input) : std::string_view(), from_child, output,
                    deadline, request, clock);
  }
  bool timed_out = false;
  if (request.time_limit || request.stop_signal || request.line_dropped) {
    const WaitEnd end = WaitForEnd(pid, deadline, request, clock);
    if (end == WaitEnd::kStop || end == WaitEnd::kHungUp) {
      const int asked = end == WaitEnd::kStop ? request.stop_signal() : 0;
      const int status = tree.Stop(asked != 0 ? asked : SIGTERM, request.stop_grace);
      ChildResult result;
      result.end = end == WaitEnd::kStop ? ChildEnd::kStopped : ChildEnd::kHungUp;
      result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
      return result;
    }
    timed_out = end == WaitEnd::kDeadline;
    if (timed_out) {
      tree.Kill();
    } else if (plan.own_group) {
      // The group id stays valid until the leader is reaped, so this
      // reaches only what the child started.
      kill(-pid, SIGKILL);
    }
  }
  const int status = WaitForExit(pid);
  // Whatever the child left running (in its group or not, taken over by
  // this process or still below it) ends with it.
  tree.StopLeftovers(request.stop_grace);
  if (timed_out) {
    ChildResult result;
    result.end = ChildEnd::kTimeLimit;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
  }
  return ResultOf(status, request);
}

}  // namespace platform
