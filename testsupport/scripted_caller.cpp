/*
 * Plays the caller's side of a door session: it connects two descriptors by socket pair, loopback
 * TCP or pseudo-terminal, starts a program in a child process and waits for it under a deadline.
 * What the door sends comes in through ReadOnce, which appends it to received_ and feeds it to
 * screen_; the waits check one or the other. No thread reads in the background, so a door that
 * fills the connection's buffers blocks until a wait or Poll drains them. That is why
 * DoorProcess::Wait can take callers to drain.
 */
#include "testsupport/scripted_caller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as no limit. Less than a whole millisecond
// counts as 0, which the waits treat as expired.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The smallest buffers the kernel gives (it doubles the figure and keeps a
// floor of its own).
constexpr int kSmallBufferBytes = 2048;
constexpr int kLargeBufferBytes = 1 << 20;

void SetBuffer(int fd, int option) {
  const int bytes = kSmallBufferBytes;
  setsockopt(fd, SOL_SOCKET, option, &bytes, sizeof bytes);
}

}  // namespace

// One thread can connect and then accept, because the kernel completes the handshake into the
// listener's backlog. On failure both descriptors are -1 and nothing stays open; on success the
// caller owns both.
bool MakeSmallBufferTcpConnection(int& door_fd, int& caller_fd) {
  door_fd = caller_fd = -1;
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return false;
  // Set before listen, so the accepted socket has it from the handshake on
  // and advertises a small window.
  SetBuffer(listener, SO_RCVBUF);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so parallel tests do not collide; getsockname then
  // writes the chosen port back for connect to use.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  const bool listening = ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                         ::listen(listener, 1) == 0 &&
                         ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  const int door = listening ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
  if (door >= 0) {
    SetBuffer(door, SO_SNDBUF);
    SetBuffer(door, SO_RCVBUF);
    if (::connect(door, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      caller_fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
  }
  if (caller_fd >= 0) {
    // The caller's own keys never wait: a test sends a long run of them.
    const int bytes = kLargeBufferBytes;
    setsockopt(caller_fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
  }
  ::close(listener);
  if (caller_fd < 0) {
    if (door >= 0) ::close(door);
    return false;
  }
  door_fd = door;
  return true;
}

// A failed setup throws nothing; Send, ReadOnce and WaitForStall test caller_fd_ before using it.
// Only a pty makes caller_fd_ something other than a socket, so pty_ selects read and write where
// send and recv would fail.
ScriptedCaller::ScriptedCaller(CallerConnection connection, AnsiScreenModel::Charset charset) : screen_(charset) {
  if (connection == CallerConnection::kTcpWithSmallBuffers) {
    MakeSmallBufferTcpConnection(door_fd_, caller_fd_);
    return;
  }
  if (connection == CallerConnection::kPty) {
    pty_ = true;
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
      if (master >= 0) ::close(master);
      return;
    }
    // Rows come first: 25 rows of 80 columns, with no pixel sizes.
    const winsize size{25, 80, 0, 0};
    ioctl(master, TIOCSWINSZ, &size);
    caller_fd_ = master;
    door_fd_ = ::open(name, O_RDWR | O_NOCTTY);
    terminal_path_ = name;
    return;
  }
  int fds[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
    caller_fd_ = fds[0];
    door_fd_ = fds[1];
    // A copy of the caller's end inside a started program would keep the connection open after
    // HangUp. The door's end stays inheritable.
    fcntl(caller_fd_, F_SETFD, FD_CLOEXEC);
  }
}

// Tries every 20 ms with a fresh socket, as a socket's state after a failed connect is
// unspecified. A guard of 0 makes no attempt and gives null.
std::unique_ptr<ScriptedCaller> ScriptedCaller::DialLoopback(int port, int guard_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guard_ms);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  while (std::chrono::steady_clock::now() < deadline) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      return std::unique_ptr<ScriptedCaller>(new ScriptedCaller(Connected{fd}));
    }
    ::close(fd);
    // The listener is not there yet: it is starting up.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

ScriptedCaller::~ScriptedCaller() {
  CloseDoorEnd();
  if (caller_fd_ >= 0) ::close(caller_fd_);
}

// While this copy is open, the door's exit does not reach the caller as a close. A second call
// does nothing, so the destructor can follow an explicit one.
void ScriptedCaller::CloseDoorEnd() {
  if (door_fd_ >= 0) ::close(door_fd_);
  door_fd_ = -1;
}

void ScriptedCaller::Send(std::string_view bytes) {
  std::size_t done = 0;
  while (caller_fd_ >= 0 && done < bytes.size()) {
    // MSG_NOSIGNAL turns a vanished peer into an error return; SIGPIPE would by default end the
    // test process.
    const ssize_t put = pty_ ? ::write(caller_fd_, bytes.data() + done, bytes.size() - done)
                             : ::send(caller_fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // the door is gone; the test sees it in its checks
    done += static_cast<std::size_t>(put);
  }
}

// True does not promise new bytes: a timeout or an interrupted call also gives true, and callers
// check their own deadline. False means a closed connection or a failed poll. One call reads at
// most `limit` bytes, and never more than 4096.
bool ScriptedCaller::ReadOnce(int timeout_ms, std::size_t limit) {
  if (caller_fd_ < 0 || closed_by_door_) return false;
  pollfd p{caller_fd_, POLLIN, 0};
  const int ready = poll(&p, 1, timeout_ms);
  if (ready <= 0) return ready == 0 || errno == EINTR;
  char buffer[4096];
  const std::size_t room = std::min(sizeof buffer, limit);
  // A pty's master reads EIO once the terminal's last holder has closed it.
  const ssize_t got = pty_ ? ::read(caller_fd_, buffer, room) : ::recv(caller_fd_, buffer, room, 0);
  if (got <= 0) {
    if (got < 0 && errno == EINTR) return true;
    // End of stream and every error but EINTR count as the door closing, and later calls then
    // return at once.
    closed_by_door_ = true;
    return false;
  }
  const std::string_view chunk(buffer, static_cast<std::size_t>(got));
  received_.append(chunk);
  screen_.Feed(chunk);
  return true;
}

void ScriptedCaller::Poll() {
  std::size_t before = 0;
  // Sizes are compared because ReadOnce also returns true when nothing is waiting, which would
  // loop forever.
  do {
    before = received_.size();
    ReadOnce(0);
  } while (received_.size() != before);
}

bool ScriptedCaller::WaitForScreenText(std::string_view text, int guard_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(guard_ms);
  Poll();
  while (!screen_.Contains(text)) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || !ReadOnce(left)) return screen_.Contains(text);
  }
  return true;
}

// Searches received_ from its start, so bytes that came before the call match too, as does a
// sequence split over two reads.
bool ScriptedCaller::WaitForBytes(std::string_view bytes, int guard_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(guard_ms);
  Poll();
  while (received_.find(bytes) == std::string::npos) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || !ReadOnce(left)) return received_.find(bytes) != std::string::npos;
  }
  return true;
}

// Keeps reading because the close shows only after the data ahead of it has been taken.
bool ScriptedCaller::WaitForClose(int guard_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(guard_ms);
  while (!closed_by_door_) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    ReadOnce(left);
  }
  return true;
}

// `total` counts from the start of the session: with 1000 bytes received and a total of 1500, at
// most 500 more are read. There is no Poll first, as that would take everything waiting; the rest
// stays in the kernel to hold the door back.
bool ScriptedCaller::ReadUpTo(std::size_t total, int guard_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(guard_ms);
  while (received_.size() < total) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0 || !ReadOnce(left, total - received_.size())) return received_.size() >= total;
  }
  return true;
}

// Reads nothing itself. It samples the unread byte count every 10 ms, and a count that stays the
// same for 100 ms is a stall. Zero never counts, since the door may not have written yet.
bool ScriptedCaller::WaitForStall(int guard_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(guard_ms);
  int unread = -1;
  Clock::time_point unchanged_since = Clock::now();
  while (MillisecondsLeft(deadline) > 0) {
    int now = 0;
    if (caller_fd_ < 0 || ioctl(caller_fd_, FIONREAD, &now) != 0) return false;
    if (now != unread) {
      unread = now;
      unchanged_since = Clock::now();
    } else if (unread > 0 && Clock::now() - unchanged_since >= std::chrono::milliseconds(100)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// received_ and screen_ stay available for checks; Send and ReadOnce do nothing from here on.
void ScriptedCaller::HangUp() {
  if (caller_fd_ >= 0) ::close(caller_fd_);
  caller_fd_ = -1;
}

// Does not read the connection. With 300 bytes received and 120 taken it returns the last 180, and
// an empty string if called again before more arrive.
std::string ScriptedCaller::TakeNew() {
  std::string fresh = received_.substr(taken_);
  taken_ = received_.size();
  return fresh;
}

// pid_ is positive only while the child is not reaped. The output files go too, so their text must
// be fetched before this object ends.
DoorProcess::~DoorProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (!stdout_path_.empty()) ::unlink(stdout_path_.c_str());
  if (!stderr_path_.empty()) ::unlink(stderr_path_.c_str());
}

// True means only that the fork worked. A program that cannot be executed, or a working directory
// that cannot be entered, shows later as exit code 127, a failed change of user as 126.
bool DoorProcess::Start(const DoorProcessOptions& options) {
  // Everything the child needs is built before fork: after it only
  // async-signal-safe calls are made.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool dropped = false;
    for (const std::string& unset : options.unset_env) dropped = dropped || unset == name;
    // Dropping the old value avoids two entries of one name. A name in both lists ends up set, as
    // set_env is appended afterwards.
    for (const auto& [set_name, value] : options.set_env) dropped = dropped || set_name == name;
    if (!dropped) env_strings.push_back(entry);
  }
  for (const auto& [name, value] : options.set_env) env_strings.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers lead into env_strings, which must not change from here until execve.
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> arg_strings = {options.program};
  arg_strings.insert(arg_strings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (std::string& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  char out_template[] = "/tmp/door_stdout_XXXXXX";
  char err_template[] = "/tmp/door_stderr_XXXXXX";
  const int out_fd = mkstemp(out_template);
  const int err_fd = mkstemp(err_template);
  if (out_fd < 0 || err_fd < 0) return false;
  stdout_path_ = out_template;
  stderr_path_ = err_template;
  const int null_fd = ::open("/dev/null", O_RDONLY);

  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    if (!options.working_dir.empty() && chdir(options.working_dir.c_str()) != 0) _exit(127);
    // With stdio_fd given, the door's output goes to that descriptor and the stdout file stays
    // empty; stderr goes to its file either way.
    if (options.stdio_fd) {
      dup2(*options.stdio_fd, 0);
      dup2(*options.stdio_fd, 1);
    } else {
      dup2(null_fd, 0);
      dup2(out_fd, 1);
    }
    dup2(err_fd, 2);
    if (options.keep_fd) {
      const int flags = fcntl(*options.keep_fd, F_GETFD);
      if (flags >= 0) fcntl(*options.keep_fd, F_SETFD, flags & ~FD_CLOEXEC);
    }
    // Every other descriptor of the test process is closed, so the door
    // holds no stray copy of the caller's end.
    for (int fd = 3; fd < 1024; ++fd) {
      if (!options.keep_fd || fd != *options.keep_fd) ::close(fd);
    }
    if (options.run_as) {
      // The order matters: once setuid has given up root, the groups could no longer be changed.
      if (setgroups(0, nullptr) != 0 || setgid(options.run_as->second) != 0 || setuid(options.run_as->first) != 0) {
        _exit(126);
      }
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::close(out_fd);
  ::close(err_fd);
  if (null_fd >= 0) ::close(null_fd);
  return true;
}

std::optional<int> DoorProcess::Wait(int guard_ms) {
  return WaitDraining({}, guard_ms);
}

std::optional<int> DoorProcess::Wait(ScriptedCaller& caller, int guard_ms) {
  return WaitDraining({&caller}, guard_ms);
}

std::optional<int> DoorProcess::Wait(const std::vector<ScriptedCaller*>& drained, int guard_ms) {
  return WaitDraining(drained, guard_ms);
}

// Gives a value only for a normal exit. A death by signal is kept in signal_, and a child still
// running at the deadline is killed and reaped. The callers are drained in each round because a
// door blocked on a full connection would never exit.
std::optional<int> DoorProcess::WaitDraining(const std::vector<ScriptedCaller*>& drained, int guard_ms) {
  if (pid_ <= 0) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(guard_ms);
  int status = 0;
  for (;;) {
    rusage usage{};
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) peak_rss_kb_ = usage.ru_maxrss;
    if (done == pid_) break;
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (MillisecondsLeft(deadline) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return std::nullopt;
    }
    for (ScriptedCaller* caller : drained) caller->Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The reaped pid may be reused by the system, so Signal and the destructor must not see it.
  pid_ = -1;
  if (WIFSIGNALED(status)) {
    signal_ = WTERMSIG(status);
    return std::nullopt;
  }
  return WEXITSTATUS(status);
}

std::filesystem::path CopyProgram(const std::filesystem::path& program, const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  const std::filesystem::path target = dir / program.filename();
  // An existing target would make both the link and the copy fail. Removing it also leaves the
  // file it was linked to untouched.
  std::filesystem::remove(target);
  std::error_code linked;
  std::filesystem::create_hard_link(program, target, linked);
  // Hard links cannot cross file systems, so a copy takes over there.
  if (linked) std::filesystem::copy_file(program, target);
  return target;
}

bool DoorProcess::Signal(int signal_number) {
  // kill with pid 0 or -1 would reach a whole group or nearly every process, hence the check.
  return pid_ > 0 && kill(pid_, signal_number) == 0;
}

std::string DoorProcess::StandardOutput() const {
  return ReadFile(stdout_path_);
}

std::string DoorProcess::StandardError() const {
  return ReadFile(stderr_path_);
}

}  // namespace testsupport
