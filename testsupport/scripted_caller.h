// A scripted caller for end-to-end tests of the door.
//
// ScriptedCaller holds one end of a socket pair; the other end is handed to
// the door (with the H switch, or as its standard input and output). It
// sends keys as the caller's terminal would, keeps every byte the door sent,
// and feeds them into an AnsiScreenModel, so a test can ask what the caller
// sees. Waits for output have a generous guard time and end as soon as the
// awaited text has come; they never decide a test by timing.
//
// DoorProcess starts a program (the real kelvane binary) with arguments, a
// working directory and changes to the environment, standard input from
// /dev/null and standard output and error into files, keeping one
// descriptor open for it; it waits for the exit code.
//
// Nothing here depends on the door's libraries: only POSIX and the screen model.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/ansi_screen_model.h"

namespace testsupport {

// Guard time for waits in end-to-end tests: long enough for a loaded
// machine under the sanitizers, never reached when the door behaves.
inline constexpr int kGuardMs = 20000;

// The connection between the scripted caller and the door.
enum class CallerConnection : unsigned char {
  kSocketPair,  // a Unix socket pair
  // TCP over the loopback interface, on a port the kernel picks, with small
  // socket buffers on both sides: once the caller stops reading, the door's
  // sends stall after a few kilobytes, as on a zero-window TCP peer.
  kTcpWithSmallBuffers,
  // A pseudo-terminal of 80 by 25: the door's end is the terminal itself
  // (a BBS running doors on the caller's terminal), the caller's end the
  // master side. It can also stand for the sysop's terminal.
  kPty,
};

// Makes a kTcpWithSmallBuffers connection; false when none could be made.
bool MakeSmallBufferTcpConnection(int& door_fd, int& caller_fd);

class ScriptedCaller {
 public:
  explicit ScriptedCaller(CallerConnection connection = CallerConnection::kSocketPair,
                          AnsiScreenModel::Charset charset = AnsiScreenModel::Charset::kCp437);
  ~ScriptedCaller();
  ScriptedCaller(const ScriptedCaller&) = delete;
  // A caller who dials 127.0.0.1:`port`, where a listener (socat, systemd)
  // starts the door for each connection: tried until the listener answers,
  // within the guard time; nothing when it never does. There is no door's
  // end to hand over.
  static std::unique_ptr<ScriptedCaller> DialLoopback(int port, int guard_ms = kGuardMs);
  ScriptedCaller& operator=(const ScriptedCaller&) = delete;

  // The door's end of the connection. Close it in the test process with
  // CloseDoorEnd once the door has been started with it.
  int door_fd() const { return door_fd_; }
  // The caller's end, for a test that waits on it with other descriptors.
  int caller_fd() const { return caller_fd_; }
  void CloseDoorEnd();
  // With kPty, the terminal device of the door's end (/dev/pts/N); else empty.
  const std::string& terminal_path() const { return terminal_path_; }

  // Sends bytes as the caller's terminal would.
  void Send(std::string_view bytes);
  // The cursor keys as an ANSI terminal sends them.
  static std::string_view Up() { return "\x1b[A"; }
  static std::string_view Down() { return "\x1b[B"; }
  static std::string_view Right() { return "\x1b[C"; }
  static std::string_view Left() { return "\x1b[D"; }

  // Reads until `text` appears on the modelled screen; false after the guard time
  // or when the door closed the connection first.
  bool WaitForScreenText(std::string_view text, int guard_ms = kGuardMs);
  // Reads until the received bytes contain `bytes`.
  bool WaitForBytes(std::string_view bytes, int guard_ms = kGuardMs);
  // Reads until the door closes its end (it has ended); false after the guard time.
  bool WaitForClose(int guard_ms = kGuardMs);
  // Reads what is there now without waiting.
  void Poll();
  // Reads until `total` bytes have come in all, never more; false when the
  // door closed its end first or after the guard time.
  bool ReadUpTo(std::size_t total, int guard_ms = kGuardMs);
  // For a caller who stops reading: waits, reading nothing, until the door's
  // bytes stop coming (some are queued unread and no more arrived for 100
  // ms); false after the guard time.
  bool WaitForStall(int guard_ms = kGuardMs);

  // The caller hangs up.
  void HangUp();

  const std::string& received() const { return received_; }
  // Received bytes since the last call of TakeNew.
  std::string TakeNew();
  const AnsiScreenModel& screen() const { return screen_; }
  bool closed_by_door() const { return closed_by_door_; }

 private:
  struct Connected {
    int fd;
  };
  explicit ScriptedCaller(Connected connected) : caller_fd_(connected.fd) {}

  // Reads once (at most `limit` bytes), waiting up to timeout_ms; false when
  // nothing more can come.
  bool ReadOnce(int timeout_ms, std::size_t limit = 4096);

  int caller_fd_ = -1;
  int door_fd_ = -1;
  bool pty_ = false;
  std::string terminal_path_{};
  std::string received_{};
  std::size_t taken_ = 0;
  AnsiScreenModel screen_;
  bool closed_by_door_ = false;
};

struct DoorProcessOptions {
  std::string program{};  // host path of the executable
  std::vector<std::string> args{};
  std::string working_dir{};                                   // empty: the test's own
  std::vector<std::pair<std::string, std::string>> set_env{};  // added or replaced
  std::vector<std::string> unset_env{};
  std::optional<int> keep_fd{};   // stays open in the child under its own number
  std::optional<int> stdio_fd{};  // becomes the child's standard input and output
  // The user and group the child runs as (a door's user other than root);
  // none: the test's own.
  std::optional<std::pair<uid_t, gid_t>> run_as{};
};

class DoorProcess {
 public:
  DoorProcess() = default;
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Starts the program; false when it could not be started.
  bool Start(const DoorProcessOptions& options);
  // The exit code, or nothing when the program did not end within the guard
  // time (it is then killed) or ended by a signal.
  std::optional<int> Wait(int guard_ms = kGuardMs);
  // The same, reading what the door sends to `caller` meanwhile, so that a
  // door still writing is never blocked by a full connection.
  std::optional<int> Wait(ScriptedCaller& caller, int guard_ms = kGuardMs);
  // The same for several connections (the caller's and the sysop's terminal).
  std::optional<int> Wait(const std::vector<ScriptedCaller*>& drained, int guard_ms = kGuardMs);
  // Sends the running program a signal; false when it is not running.
  bool Signal(int signal_number);
  // What the program wrote to its standard output and error (after Wait).
  std::string StandardOutput() const;
  std::string StandardError() const;
  bool ended_by_signal() const { return signal_ != 0; }
  // The running program's process id; -1 before Start and after Wait.
  pid_t pid() const { return pid_; }
  // The largest the program's memory was (its maximum resident set), after Wait.
  long peak_rss_kb() const { return peak_rss_kb_; }
  int signal() const { return signal_; }

 private:
  std::optional<int> WaitDraining(const std::vector<ScriptedCaller*>& drained, int guard_ms);

  pid_t pid_ = -1;
  long peak_rss_kb_ = 0;
  std::string stdout_path_{};
  std::string stderr_path_{};
  int signal_ = 0;
};

// Puts a copy of the program into `dir` (a hard link when the file system
// allows one) and returns its path. A door finds its configuration beside
// its own executable, so each test runs its own copy.
std::filesystem::path CopyProgram(const std::filesystem::path& program, const std::filesystem::path& dir);

}  // namespace testsupport
