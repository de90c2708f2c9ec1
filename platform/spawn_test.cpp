#include "platform/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process_tree.h"
#include "testsupport/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A pipe whose ends close with it.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  int read_fd() const { return fds[0]; }
  int write_fd() const { return fds[1]; }
  void CloseRead() {
    if (fds[0] >= 0) close(fds[0]);
    fds[0] = -1;
  }
  void CloseWrite() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  // Everything written until the write ends are closed.
  std::string ReadAll() {
    CloseWrite();
    return testsupport::ReadToEnd(fds[0]);
  }
  int fds[2] = {-1, -1};
};

ChildRequest Shell(std::string script) {
  ChildRequest request;
  request.program = "/bin/sh";
  request.args = {"-c", std::move(script)};
  return request;
}

// For scripts that write to a descriptor by number: bash takes ">&N" for
// any N, a POSIX sh may take only 0 to 9, and a test run with inherited
// descriptors open gets numbers above 9.
ChildRequest Bash(std::string script) {
  ChildRequest request = Shell(std::move(script));
  request.program = "/bin/bash";
  return request;
}

void WriteScript(const fs::path& path, std::string_view text) {
  testsupport::WriteHostFile(path, text);
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST(ProcessSpawnerTest, TheChildGetsTheStreamsItIsGiven) {
  Pipe in;
  Pipe out;
  Pipe err;
  ASSERT_EQ(write(in.write_fd(), "hello\n", 6), 6);
  in.CloseWrite();
  ChildRequest request = Shell("read line; echo \"out:$line\"; echo oops >&2; exit 3");
  request.stdin_fd = in.read_fd();
  request.stdout_fd = out.write_fd();
  request.stderr_fd = err.write_fd();
  const ChildResult result = ProcessSpawner().Run(request);
  EXPECT_EQ(result.end, ChildEnd::kExited);
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(out.ReadAll(), "out:hello\n");
  EXPECT_EQ(err.ReadAll(), "oops\n");
}

TEST(ProcessSpawnerTest, StreamsNotGivenAreDevNull) {
  Pipe out;
  ChildRequest request = Shell("cat; echo done; readlink /proc/self/fd/0 >&2 || true");
  request.stdout_fd = out.write_fd();
  EXPECT_TRUE(ProcessSpawner().Run(request).Succeeded());
  EXPECT_EQ(out.ReadAll(), "done\n");
}

TEST(ProcessSpawnerTest, OnlyTheDescriptorsToKeepStayOpenInTheChild) {
  // One kept with close-on-exec set, one kept without, one inherited
  // without close-on-exec but not asked for.
  Pipe kept_cloexec;
  Pipe kept_plain;
  Pipe not_kept;
  fcntl(kept_plain.write_fd(), F_SETFD, 0);
  fcntl(not_kept.write_fd(), F_SETFD, 0);
  Pipe out;
  ChildRequest request = Bash("echo a >&" + std::to_string(kept_cloexec.write_fd()) + "; echo b >&" +
                              std::to_string(kept_plain.write_fd()) + "; if echo c >&" +
                              std::to_string(not_kept.write_fd()) + "; then echo leaked; else echo closed; fi");
  request.keep_fds = {kept_cloexec.write_fd(), kept_plain.write_fd()};
  request.stdout_fd = out.write_fd();
  EXPECT_TRUE(ProcessSpawner().Run(request).Succeeded());
  EXPECT_EQ(kept_cloexec.ReadAll(), "a\n");
  EXPECT_EQ(kept_plain.ReadAll(), "b\n");
  EXPECT_EQ(not_kept.ReadAll(), "");
  EXPECT_EQ(out.ReadAll(), "closed\n");
}

TEST(ProcessSpawnerTest, AStreamMayBeAKeptDescriptorOrAnotherStream) {
  // The socket-like case: the same descriptor as standard input, output
  // and under its own number.
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  ChildRequest request = Bash("read line; echo \"0:$line\"; echo \"n:$line\" >&" + std::to_string(pair[1]));
  request.stdin_fd = pair[1];
  request.stdout_fd = pair[1];
  request.keep_fds = {pair[1]};
  ASSERT_EQ(write(pair[0], "x\n", 2), 2);
  EXPECT_TRUE(ProcessSpawner().Run(request).Succeeded());
  close(pair[1]);
  EXPECT_EQ(testsupport::ReadToEnd(pair[0]), "0:x\nn:x\n");
  close(pair[0]);
}

TEST(ProcessSpawnerTest, WorkingDirectoryAndPathDirectoryFirst) {
  testsupport::ScratchDir scratch("spawn-test");
  const fs::path work = scratch.path() / "work";
  const fs::path tools = scratch.path() / "tools";
  fs::create_directories(work);
  WriteScript(tools / "mytool", "#!/bin/sh\necho \"tool in $(pwd)\"\n");
  Pipe out;
  ChildRequest request = Shell("pwd; mytool; echo \"$PATH\"");
  request.working_directory = work.string();
  request.path_first = tools.string();
  request.stdout_fd = out.write_fd();
  EXPECT_TRUE(ProcessSpawner().Run(request).Succeeded());
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/local/bin:/usr/bin:/bin";
  EXPECT_EQ(out.ReadAll(), work.string() + "\ntool in " + work.string() + "\n" + tools.string() + ":" + path + "\n");

  // A bare program name is looked up on the child's PATH.
  Pipe bare_out;
  ChildRequest bare;
  bare.program = "mytool";
  bare.working_directory = work.string();
  bare.path_first = tools.string();
  bare.stdout_fd = bare_out.write_fd();
  EXPECT_TRUE(ProcessSpawner().Run(bare).Succeeded());
  EXPECT_EQ(bare_out.ReadAll(), "tool in " + work.string() + "\n");
}

// A working directory given by descriptor is the directory held, not the
// name it had: renamed and its name given to a symlink, the child still
// starts in it.
TEST(ProcessSpawnerTest, AWorkingDirectoryHeldByDescriptorIsTheOneTheChildStartsIn) {
  testsupport::ScratchDir scratch("spawn-test");
  const fs::path work = scratch.path() / "work";
  fs::create_directories(work);
  const int held = open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  fs::rename(work, scratch.path() / "moved");
  fs::create_directory_symlink("/", work);
  Pipe out;
  ChildRequest request = Shell("pwd -P; echo made > MADE.TXT");
  request.working_directory = work.string();  // the descriptor wins
  request.working_directory_fd = held;
  request.stdout_fd = out.write_fd();
  EXPECT_TRUE(ProcessSpawner().Run(request).Succeeded());
  EXPECT_EQ(out.ReadAll(), fs::canonical(scratch.path() / "moved").string() + "\n");
  EXPECT_TRUE(fs::exists(scratch.path() / "moved" / "MADE.TXT"));
  EXPECT_FALSE(fs::exists("/MADE.TXT"));
  close(held);
}

TEST(ProcessSpawnerTest, AProgramThatCannotBeExecutedIsReportedSo) {
  testsupport::ScratchDir scratch("spawn-test");
  testsupport::WriteHostFile(scratch.path() / "plain.txt", std::string_view("not a program\n"));
  WriteScript(scratch.path() / "noformat", "echo no interpreter line\n");
  struct Case {
    std::string program;
    std::string working_directory;
    int error;
  };
  const std::vector<Case> cases = {
      {"/nonexistent/program", "", ENOENT},
      {"no-such-program-anywhere", "", ENOENT},
      {(scratch.path() / "plain.txt").string(), "", EACCES},
      {(scratch.path() / "noformat").string(), "", ENOEXEC},
      {"/bin/true", (scratch.path() / "missing-dir").string(), ENOENT},
  };
  for (const Case& c : cases) {
    ChildRequest request;
    request.program = c.program;
    request.working_directory = c.working_directory;
    const ChildResult result = ProcessSpawner().Run(request);
    EXPECT_EQ(result.end, ChildEnd::kNotExecuted) << c.program;
    EXPECT_EQ(result.error, c.error) << c.program;
  }
}

// Runs `request` in a process of its own whose limit of descriptors leaves
// none free (RLIMIT_NOFILE 3, with 0 to 2 open): the result's end and
// error as the exit code 10 * end + (error == EMFILE).
int RunWithoutFreeDescriptors(const ChildRequest& request) {
  const pid_t helper = fork();
  if (helper == 0) {
    ProcessSpawner spawner;
    // A first call while descriptors are free: the undefined-behaviour
    // sanitizer's check of the call needs one, once.
    spawner.Run(ChildRequest{});
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = 3;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(99);
    const ChildResult result = spawner.Run(request);
    _exit(10 * static_cast<int>(result.end) + (result.error == EMFILE ? 1 : 0));
  }
  int status = 0;
  waitpid(helper, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without a free descriptor the child lacks what it needs, whichever of
// them runs out: the streams it is given moved above the kept descriptors,
// /dev/null for a stream not given, the pipe of a forked child.
TEST(ProcessSpawnerTest, NoFreeDescriptorIsALackOfResources) {
  struct Case {
    const char* name;
    ChildRequest request;
  };
  ChildRequest given = Shell("exit 0");
  given.stdin_fd = 0;
  given.stdout_fd = 1;
  given.stderr_fd = 2;
  ChildRequest forked = given;
  forked.file_size_limit = 1 << 20;
  const std::vector<Case> cases = {
      {"streams given", given},
      {"a stream from /dev/null", Shell("exit 0")},
      {"a forked child", forked},
  };
  constexpr int kNoResourcesWithEmfile = 10 * static_cast<int>(ChildEnd::kNoResources) + 1;
  for (const Case& c : cases) EXPECT_EQ(RunWithoutFreeDescriptors(c.request), kNoResourcesWithEmfile) << c.name;
  EXPECT_EQ(LackingResource(EMFILE), "descriptor");
  EXPECT_EQ(LackingResource(EAGAIN), "process");
}

TEST(ProcessSpawnerTest, AChildKilledByASignalIsReportedSo) {
  const ChildResult result = ProcessSpawner().Run(Shell("kill -TERM $$"));
  EXPECT_EQ(result.end, ChildEnd::kKilledBySignal);
  EXPECT_EQ(result.signal, SIGTERM);
  EXPECT_EQ(DescribeChildResult(result), "killed by signal " + std::to_string(SIGTERM));
}

std::atomic<int> g_signals_seen{0};
extern "C" void CountSignal(int) {
  g_signals_seen.fetch_add(1);
}

// Installs CountSignal for a signal and puts the old action back.
class CountingHandler {
 public:
  explicit CountingHandler(int signal_number) : signal_(signal_number) {
    struct sigaction action {};
    action.sa_handler = CountSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: blocking calls see EINTR
    sigaction(signal_, &action, &saved_);
    g_signals_seen = 0;
  }
  ~CountingHandler() { sigaction(signal_, &saved_, nullptr); }
  bool StillInstalled() const {
    struct sigaction now {};
    sigaction(signal_, nullptr, &now);
    return now.sa_handler == CountSignal;
  }

 private:
  int signal_;
  struct sigaction saved_ {};
};

TEST(ProcessSpawnerTest, InterruptAndQuitReachTheChildButNotTheParent) {
  for (const int signal_number : {SIGINT, SIGQUIT}) {
    const CountingHandler handler(signal_number);
    const std::string name = signal_number == SIGINT ? "INT" : "QUIT";
    // The child sends the signal to its parent, then to itself.
    const ChildResult result = ProcessSpawner().Run(Shell("kill -" + name + " $PPID; kill -" + name + " $$; exit 9"));
    EXPECT_EQ(result.end, ChildEnd::kKilledBySignal) << name;
    EXPECT_EQ(result.signal, signal_number) << name;
    EXPECT_EQ(g_signals_seen.load(), 0) << name;
    EXPECT_TRUE(handler.StillInstalled()) << name;
  }
}

// Whether thread `tid` of this process is blocked in waitpid (wait4).
bool BlockedInWait(pid_t tid) {
  std::ifstream syscall_file("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return static_cast<bool>(syscall_file >> number) && number == SYS_wait4;
}

// Whether `signal_number` sent to thread `tid` still waits to be taken.
bool SignalPending(pid_t tid, int signal_number) {
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigPnd:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal_number - 1)) & 1;
  }
  return false;
}

// Signals that interrupt the wait never end it: the wait goes on until the
// child ends. Each is sent once the parent is blocked in its wait, the next
// once the thread has taken it; each is another signal, so that none merges
// with one still to be handled (a sanitizer may hold handlers back until
// the wait returns).
TEST(ProcessSpawnerTest, TheWaitGoesOnWhenASignalInterruptsIt) {
  constexpr std::array<int, 5> kSignals = {SIGUSR1, SIGUSR2, SIGALRM, SIGWINCH, SIGURG};
  std::vector<std::unique_ptr<CountingHandler>> handlers;
  for (const int signal_number : kSignals) handlers.push_back(std::make_unique<CountingHandler>(signal_number));
  Pipe release;
  Pipe ready;
  ChildRequest request = Shell("echo ready; read line; exit 4");
  request.stdin_fd = release.read_fd();
  request.stdout_fd = ready.write_fd();
  const pthread_t waiter = pthread_self();
  const pid_t waiter_id = gettid();
  std::thread interrupter([&] {
    char byte = 0;
    if (read(ready.read_fd(), &byte, 1) != 1) return;
    for (const int signal_number : kSignals) {
      while (!BlockedInWait(waiter_id)) std::this_thread::yield();
      pthread_kill(waiter, signal_number);
      while (SignalPending(waiter_id, signal_number)) std::this_thread::yield();
    }
    [[maybe_unused]] const ssize_t n = write(release.write_fd(), "go\n", 3);
  });
  const ChildResult result = ProcessSpawner().Run(request);
  interrupter.join();
  EXPECT_EQ(result.end, ChildEnd::kExited);
  EXPECT_EQ(result.exit_code, 4);
  EXPECT_EQ(g_signals_seen.load(), static_cast<int>(kSignals.size()));
}

TEST(ProcessSpawnerTest, AWritePastTheFileSizeLimitStopsTheChild) {
  testsupport::ScratchDir scratch("spawn-test");
  // Killed directly, and killed under a shell that reports it.
  for (const std::string script :
       {"exec head -c 100000 /dev/zero > big", "head -c 100000 /dev/zero > big || exit $?"}) {
    ChildRequest request = Shell(script);
    request.working_directory = scratch.path().string();
    request.file_size_limit = 4096;
    const ChildResult result = ProcessSpawner().Run(request);
    EXPECT_EQ(result.end, ChildEnd::kFileSizeLimit) << script;
    EXPECT_TRUE(result.StoppedByLimit()) << script;
    EXPECT_LE(fs::file_size(scratch.path() / "big"), 4096u) << script;
  }
  // Within the limit nothing happens.
  ChildRequest small = Shell("head -c 100 /dev/zero > small");
  small.working_directory = scratch.path().string();
  small.file_size_limit = 4096;
  EXPECT_TRUE(ProcessSpawner().Run(small).Succeeded());
  EXPECT_EQ(fs::file_size(scratch.path() / "small"), 100u);
}

// True once the process is gone or only a zombie is left of it, looked at
// for at most a few seconds.
bool ProcessEnds(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t close_paren = line.rfind(')');
    if (close_paren != std::string::npos && close_paren + 2 < line.size() && line[close_paren + 2] == 'Z') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

pid_t FirstNumber(const std::string& text) {
  return static_cast<pid_t>(std::stol(text));
}

using Clock = std::chrono::steady_clock;

// True once the child has written to the pipe, without reading it.
bool Written(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

// The limit runs out on a clock of the test's when the child has started
// its background process, and takes that down with the child.
TEST(ProcessSpawnerTest, TheTimeLimitKillsTheWholeProcessGroup) {
  Pipe out;
  ChildRequest request = Shell("sleep 30 & echo $!; sleep 30");
  request.stdout_fd = out.write_fd();
  request.time_limit = std::chrono::seconds(60);
  const Clock::time_point start = Clock::now();
  request.clock = [fd = out.read_fd(), start] { return Written(fd) ? start + std::chrono::seconds(61) : start; };
  const ChildResult result = ProcessSpawner().Run(request);
  EXPECT_EQ(result.end, ChildEnd::kTimeLimit);
  EXPECT_TRUE(result.StoppedByLimit());
  const std::string background = out.ReadAll();
  ASSERT_FALSE(background.empty());
  EXPECT_TRUE(ProcessEnds(FirstNumber(background)));
}

TEST(ProcessSpawnerTest, AChildWithinItsTimeLimitLeavesNothingRunning) {
  Pipe out;
  ChildRequest request = Shell("sleep 30 & echo $!; exit 2");
  request.stdout_fd = out.write_fd();
  request.time_limit = std::chrono::seconds(60);
  const ChildResult result = ProcessSpawner().Run(request);
  EXPECT_EQ(result.end, ChildEnd::kExited);
  EXPECT_EQ(result.exit_code, 2);
  const std::string background = out.ReadAll();
  ASSERT_FALSE(background.empty());
  EXPECT_TRUE(ProcessEnds(FirstNumber(background)));
}

// A stop watch that asks to stop with SIGTERM once the child has written its
// first line (so that it has set up whatever it ignores).
std::function<int()> StopOnceReady(const Pipe& out) {
  return [fd = out.read_fd()] {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, 0) > 0 ? SIGTERM : 0;
  };
}

// Appends what the child has written so far, without waiting.
void ReadWaiting(int fd, std::string& text) {
  char buffer[256];
  for (pollfd ready{fd, POLLIN, 0}; poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

// True while the process runs (not even a zombie yet).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t close_paren = line.rfind(')');
  return close_paren != std::string::npos && close_paren + 2 < line.size() && line[close_paren + 2] != 'Z';
}

// A stop asked for while the child runs reaches the child and what it runs
// (the shell's command here, in the background or waited for), also without
// a process group of its own; one that ignores SIGTERM is killed once the
// grace time is over. The grace runs on a clock of the test's: it stands
// still, so a child that ends at SIGTERM has all the time it takes, and for
// one that ignores it the clock jumps past the grace a few looks after the
// stop, with the child's background process still running at the jump.
TEST(ProcessSpawnerTest, AStopIsPassedOnToTheChildAndWhatItRuns) {
  struct Case {
    const char* name;
    const char* script;
    bool own_group;
    ChildEnd expected_end;
    int expected_signal;
  };
  const Case cases[] = {
      {"ends at SIGTERM", "sleep 30 & echo $!; sleep 30", false, ChildEnd::kStopped, SIGTERM},
      {"ends at SIGTERM, in its group", "sleep 30 & echo $!; sleep 30", true, ChildEnd::kStopped, SIGTERM},
      {"ignores SIGTERM", "trap '' TERM; sleep 30 & echo $!; sleep 30", false, ChildEnd::kStopped, SIGKILL},
      {"ignores SIGTERM, in its group", "trap '' TERM; sleep 30 & echo $!; sleep 30", true, ChildEnd::kStopped,
       SIGKILL},
      // The program a process runs in its own place after the signal came
      // (as a shell runs its last command) is passed the signal again.
      {"runs another program at SIGTERM", "trap 'exec sleep 30' TERM; echo $$; while :; do :; done", false,
       ChildEnd::kStopped, SIGTERM},
  };
  constexpr int kLooksInTheGrace = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe out;
    ChildRequest request = Shell(c.script);
    request.stdout_fd = out.write_fd();
    if (c.own_group) request.time_limit = std::chrono::seconds(60);
    bool stopped = false;
    request.stop_signal = [&stopped, fd = out.read_fd()] {
      stopped = stopped || Written(fd);
      return stopped ? SIGTERM : 0;
    };
    const Clock::time_point start = Clock::now();
    int looks_after_the_stop = 0;
    bool still_running_at_the_end_of_the_grace = false;
    std::string background;
    const bool grace_ends = c.expected_signal == SIGKILL;
    request.clock = [&]() -> Clock::time_point {
      if (!stopped || !grace_ends) return start;
      if (++looks_after_the_stop < kLooksInTheGrace) return start;
      if (looks_after_the_stop == kLooksInTheGrace) {
        ReadWaiting(out.read_fd(), background);
        still_running_at_the_end_of_the_grace = !background.empty() && Running(FirstNumber(background));
      }
      return start + std::chrono::hours(1);
    };
    const ChildResult result = ProcessSpawner().Run(request);
    EXPECT_EQ(result.end, c.expected_end);
    EXPECT_EQ(result.signal, c.expected_signal);
    EXPECT_EQ(DescribeChildResult(result), "stopped with the door");
    if (grace_ends) {
      EXPECT_TRUE(still_running_at_the_end_of_the_grace) << "killed before the grace time was over";
    }
    background += out.ReadAll();
    ASSERT_FALSE(background.empty());
    EXPECT_TRUE(ProcessEnds(FirstNumber(background)));
  }
}

// True when no process of that id is left, not even a zombie: what the
// parent took over has been reaped too.
bool Reaped(pid_t pid) {
  return kill(pid, 0) != 0 && errno == ESRCH;
}

// The ids a child printed, one a line, as far as they have come; true once
// there are `count` of them.
bool ReadIds(int fd, std::string& text, std::size_t count) {
  ReadWaiting(fd, text);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
}

std::vector<pid_t> IdsIn(const std::string& text) {
  std::vector<pid_t> ids;
  std::istringstream lines(text);
  for (long id = 0; lines >> id;) ids.push_back(static_cast<pid_t>(id));
  return ids;
}

// A child whose helpers get away from it (a daemon that forked twice, so
// that its parent is gone, and one that also left the session and process
// group with setsid), all of them ignoring SIGTERM: they are stopped with
// the child, when the parent is asked to stop, when the line hangs up, and
// when the child simply ends, and none is left running or unreaped.
TEST(ProcessSpawnerTest, WhatTheChildStartedIsStoppedWithItAlsoWhenItGotAway) {
  struct Case {
    const char* name;
    const char* then;  // what the child does once its helpers run
    bool stop;
    bool hang_up;
    ChildEnd expected_end;
  };
  const Case cases[] = {
      {"a stop", "sleep 30", true, false, ChildEnd::kStopped},
      {"a hang-up", "sleep 30", false, true, ChildEnd::kHungUp},
      {"the child's own end", "exit 0", false, false, ChildEnd::kExited},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe out;
    ChildRequest request =
        Shell(std::string("trap '' TERM; (sleep 30 & echo $!); (setsid sleep 30 & echo $!); ") + "echo $$; " + c.then);
    request.stdout_fd = out.write_fd();
    // Every grace time is over as soon as it starts: what ignores SIGTERM
    // is killed at once.
    request.clock = [now = Clock::now()]() mutable { return now += std::chrono::hours(1); };
    std::string ids;
    const int read_fd = out.read_fd();
    const auto ready = [read_fd, &ids] { return ReadIds(read_fd, ids, 3); };
    if (c.stop) request.stop_signal = [ready] { return ready() ? SIGTERM : 0; };
    if (c.hang_up) request.line_dropped = ready;
    const ChildResult result = ProcessSpawner().Run(request);
    EXPECT_EQ(result.end, c.expected_end) << DescribeChildResult(result);
    ReadIds(read_fd, ids, 3);
    ids += out.ReadAll();
    const std::vector<pid_t> pids = IdsIn(ids);
    ASSERT_EQ(pids.size(), 3u) << ids;
    for (const pid_t pid : pids) EXPECT_TRUE(Reaped(pid)) << pid;
  }
  EXPECT_EQ(DescribeChildResult({ChildEnd::kHungUp}), "stopped at the caller's hang-up");
}

// A command the child starts while it is being stopped is passed the stop
// too: a shell that takes SIGTERM itself goes on to its next command after
// the first has ended, and that one ends at the stop instead of running on
// until the kill at the end of the grace time.
TEST(ProcessSpawnerTest, ACommandStartedDuringTheGraceTimeIsStoppedToo) {
  Pipe out;
  ChildRequest request = Shell("trap : TERM; echo ready; sleep 0.3; sleep 30");
  request.stdout_fd = out.write_fd();
  request.stop_signal = StopOnceReady(out);
  request.stop_grace = std::chrono::seconds(10);
  const ChildResult result = ProcessSpawner().Run(request);
  EXPECT_EQ(result.end, ChildEnd::kStopped);
  EXPECT_EQ(result.signal, 0) << DescribeChildResult(result);
  EXPECT_EQ(result.exit_code, 128 + SIGTERM);
}

// Without a stop the watch changes nothing: the child runs to its end.
TEST(ProcessSpawnerTest, AWatchedChildWithoutAStopRunsToItsEnd) {
  ChildRequest request = Shell("sleep 0.1; exit 3");
  request.stop_signal = [] { return 0; };
  const ChildResult result = ProcessSpawner().Run(request);
  EXPECT_EQ(result.end, ChildEnd::kExited);
  EXPECT_EQ(result.exit_code, 3);
}

// With a stop watch a SIGINT sent by another process (a BBS, a sysop's
// kill) reaches the parent's handler and stops the child.
TEST(ProcessSpawnerTest, AWatchedChildLeavesTheParentASigintFromAProcess) {
  const CountingHandler handler(SIGINT);
  ChildRequest request = Shell("kill -INT $PPID; sleep 30");
  request.stop_signal = [] { return g_signals_seen.load() > 0 ? SIGINT : 0; };
  const ChildResult result = ProcessSpawner().Run(request);
  EXPECT_EQ(g_signals_seen.load(), 1);
  EXPECT_TRUE(handler.StillInstalled());
  EXPECT_EQ(result.end, ChildEnd::kStopped) << DescribeChildResult(result);
  EXPECT_EQ(result.signal, SIGINT);
}

// Ctrl-C on the terminal while a watched child runs is the child's alone:
// in a process of its own with a pseudo-terminal as its controlling
// terminal, the child ends at the Ctrl-C and the parent's handler never runs.
TEST(ProcessSpawnerTest, CtrlCOnTheTerminalReachesOnlyAWatchedChild) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_path = ptsname(master);
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    setsid();
    const int slave = open(slave_path.c_str(), O_RDWR);  // the controlling terminal from now on
    if (slave < 0) _exit(2);
    const CountingHandler handler(SIGINT);
    // Not a shell: one that catches SIGINT to wait for its command could
    // take the Ctrl-C for that command before it runs, and wait for it.
    ChildRequest request;
    request.program = "sleep";
    request.args = {"30"};
    request.stdin_fd = slave;
    request.stop_signal = [] { return g_signals_seen.load() > 0 ? SIGINT : 0; };
    const ChildResult result = ProcessSpawner().Run(request);
    const bool childs_alone = result.end == ChildEnd::kKilledBySignal && result.signal == SIGINT;
    _exit(childs_alone && g_signals_seen.load() == 0 ? 0 : 3);
  }
  // Once the child runs sleep (its name is the parent's until the exec).
  bool sleeping = false;
  for (int i = 0; i < 500 && !sleeping; ++i) {
    for (const FoundProcess& child : DescendantsOf(parent)) {
      std::ifstream comm("/proc/" + std::to_string(child.pid) + "/comm");
      std::string name;
      sleeping = sleeping || (std::getline(comm, name) && name == "sleep");
    }
    if (!sleeping) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(sleeping);
  ASSERT_EQ(write(master, "\x03", 1), 1);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 500 && ended == 0; ++i) {
    ended = waitpid(parent, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended != parent) {
    kill(parent, SIGKILL);
    waitpid(parent, &status, 0);
    ADD_FAILURE() << "the Ctrl-C ended nothing";
  }
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Input given as bytes and output collected pass through pipes at once: a
// child that writes while it reads (cat) takes more than a pipe holds either
// way, one that never reads its input ends without stopping the parent
// (SIGPIPE), and the output comes with however the child ended.
TEST(ProcessSpawnerTest, InputAndCapturedOutputPassThroughPipes) {
  const std::string big = std::string(1 << 20, 'x') + "end\n";
  struct Case {
    const char* name;
    const char* script;
    std::optional<std::string> input;
    ChildEnd end;
    int exit_code;
    std::string output;
  };
  for (const Case& c : std::vector<Case>{
           {"larger than a pipe both ways", "cat", big, ChildEnd::kExited, 0, big},
           {"input not read", "echo listed; exit 3", big, ChildEnd::kExited, 3, "listed\n"},
           {"no input at all", "cat; echo eof", std::string(), ChildEnd::kExited, 0, "eof\n"},
           {"output only", "echo one; echo two", std::nullopt, ChildEnd::kExited, 0, "one\ntwo\n"},
           {"killed after writing", "echo half; kill -9 $$", std::nullopt, ChildEnd::kKilledBySignal, 0, "half\n"},
       }) {
    ChildRequest request = Shell(c.script);
    request.input = c.input;
    std::string output;
    request.output = &output;
    const ChildResult result = ProcessSpawner().Run(request);
    EXPECT_EQ(result.end, c.end) << c.name;
    EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(output, c.output) << c.name;
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << c.name << ": a SIGPIPE was left to the parent";
  }
}

// Input without capture: the output goes where stdout_fd says.
TEST(ProcessSpawnerTest, InputGoesToAChildWhoseOutputIsADescriptor) {
  Pipe out;
  ChildRequest request = Shell("read line; echo \"got:$line\"");
  request.input = "names\n";
  request.stdout_fd = out.write_fd();
  EXPECT_TRUE(ProcessSpawner().Run(request).Succeeded());
  EXPECT_EQ(out.ReadAll(), "got:names\n");
}

// A child that keeps its output open past the time limit is stopped by the
// limit, not waited for: the clock of the test's jumps past the limit once
// the child has said on its error stream that it is about to sleep.
TEST(ProcessSpawnerTest, TheTimeLimitEndsACaptureTheChildKeepsOpen) {
  Pipe err;
  ChildRequest request = Shell("echo before; echo ready >&2; exec sleep 30");
  std::string output;
  request.output = &output;
  request.stderr_fd = err.write_fd();
  request.time_limit = std::chrono::seconds(60);
  const Clock::time_point start = Clock::now();
  request.clock = [fd = err.read_fd(), start] { return Written(fd) ? start + std::chrono::seconds(61) : start; };
  const ChildResult result = ProcessSpawner().Run(request);
  EXPECT_EQ(result.end, ChildEnd::kTimeLimit);
  EXPECT_EQ(std::string("before\n").substr(0, output.size()), output);
}

}  // namespace
}  // namespace platform
