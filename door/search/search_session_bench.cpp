// One caller's keyword search as a whole door process, on standard input
// and output against over a socket: the CPU time (user and system) of the
// door process for the same session, taken from the kernel when it ends.
//
// The board (testsupport/large_board.h, written once per run into a scratch
// directory): 500 areas of 1000 files. The session is the one of
// tools/search_session.sh: the door's KEYWORD mode, the keyword typed, the
// messages of the scan cut short by the keys typed ahead, QUIT. Each
// progress step of the scan is one write.
//
//   BM_SearchSession/stdio:1   the caller on the door's standard input and
//                              output (pipes; a thread reads the output)
//   BM_SearchSession/stdio:0   the caller on a TCP connection over the
//                              loopback interface without Nagle's delay (a
//                              telnet link), handed over with /H3
// The reported time is the door's CPU time; the reference for the socket is
// the same session on standard output.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/host_files.h"
#include "testsupport/large_board.h"
#include "testsupport/scripted_caller.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kKeys[] = "NOWHERE TO BE FOUND\rqqqq";

struct Board {
  testsupport::ScratchDir dir{"search-session-bench"};
  fs::path door;
  Board() {
    testsupport::WriteLargeBoard(dir.path(), {});
    door = testsupport::CopyProgram(fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane", dir.path() / "DOORS");
  }
};

Board& TheBoard() {
  static Board board;
  return board;
}

// Reads what the door sends until it closes its end.
void Drain(int fd) {
  std::array<char, 65536> buffer{};
  while (read(fd, buffer.data(), buffer.size()) > 0) {
  }
}

// A connected pair of TCP sockets on the loopback interface, both without
// Nagle's delay.
bool TcpPair(int& door_fd, int& caller_fd) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener >= 0) close(listener);
    return false;
  }
  caller_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected = caller_fd >= 0 && connect(caller_fd, reinterpret_cast<sockaddr*>(&address), length) == 0;
  door_fd = connected ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  close(listener);
  if (door_fd < 0) return false;
  const int on = 1;
  setsockopt(door_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(caller_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return true;
}

// Runs the session once; the door's CPU seconds, or a negative number when
// it could not run or did not end with 0.
double RunSession(const Board& board, bool stdio) {
  int door_in = -1;
  int door_out = -1;
  int caller_in = -1;   // the caller reads the door's output here
  int caller_out = -1;  // and types here
  if (stdio) {
    int keys[2];
    int output[2];
    if (pipe2(keys, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return -1;
    door_in = keys[0];
    caller_out = keys[1];
    caller_in = output[0];
    door_out = output[1];
  } else {
    int door_fd = -1;
    int caller_fd = -1;
    if (!TcpPair(door_fd, caller_fd)) return -1;
    door_in = door_fd;
    door_out = door_fd;
    caller_in = caller_fd;
    caller_out = dup(caller_fd);
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  posix_spawn_file_actions_adddup2(&actions, stdio ? door_in : null, 0);
  posix_spawn_file_actions_adddup2(&actions, stdio ? door_out : null, 1);
  posix_spawn_file_actions_adddup2(&actions, null, 2);
  if (!stdio) posix_spawn_file_actions_adddup2(&actions, door_in, 3);
  const std::string doors = (board.dir.path() / "DOORS").string();
  posix_spawn_file_actions_addchdir_np(&actions, doors.c_str());
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  environment.push_back("KELVANE_DRIVE_C=" + board.dir.path().string());
  environment.push_back("RA=C:\\RA");
  environment.push_back("TEMP=C:\\TEMP");
  environment.push_back("KELVANE_CONSOLE=none");
  environment.push_back("KELVANE_TIME_SCALE=100");
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = board.door.string();
  std::string mode = "/KEYWORD";
  std::string handle = "/H3";
  std::vector<char*> argv = {program.data(), mode.data()};
  if (!stdio) argv.push_back(handle.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(null);
  close(door_in);
  if (door_out != door_in) close(door_out);
  if (spawned != 0) {
    close(caller_in);
    close(caller_out);
    return -1;
  }
  std::thread reader(Drain, caller_in);
  const ssize_t typed = write(caller_out, kKeys, sizeof kKeys - 1);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  close(caller_out);
  if (!stdio) shutdown(caller_in, SHUT_RDWR);
  reader.join();
  close(caller_in);
  if (typed != sizeof kKeys - 1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_SearchSession(benchmark::State& state) {
  const Board& board = TheBoard();
  const bool stdio = state.range(0) != 0;
  for (auto _ : state) {
    const double cpu = RunSession(board, stdio);
    if (cpu < 0) {
      state.SkipWithError("the door did not run the session");
      break;
    }
    state.SetIterationTime(cpu);
  }
}
BENCHMARK(BM_SearchSession)->ArgName("stdio")->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
