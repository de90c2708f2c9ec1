// The host the real door runs on: the caller's line, the sysop's terminal,
// the tick source and the delay, chosen from the command line and the
// environment.
//
// Started without any word the door only shows its usage text: no line and
// no sysop terminal, so the text goes to standard error.
//
// The caller's line:
//   - none with the L switch;
//   - the descriptor n of the H<n> switch (a socket or a terminal the BBS
//     handed over), when given;
//   - else, with a C<n> switch, the serial device named by KELVANE_COM<n>
//     (n as the sysop counts ports, C1 = KELVANE_COM1), by default
//     /dev/ttyS<n-1>;
//   - else the door's standard input and output.
// The TELNET switch puts the line in telnet mode.
//
// The sysop's terminal:
//   - KELVANE_CONSOLE=none: none;
//   - KELVANE_CONSOLE=<device>: that terminal (for instance /dev/pts/3);
//   - else standard input and output when both are terminals and are not
//     the caller's line;
//   - else none; the exit routine then writes its error line and the usage
//     text to standard error, unless that is the caller's line too.
// A local logon (EXITINFO.BBS with a BaudRate below 300) has no caller's
// line: standard input and output, planned as the line, become the sysop's
// terminal when they are one (and KELVANE_CONSOLE chose none other).
//
// SIGTERM and SIGINT end the door through its exit routine, as a hang-up
// does (platform/stop_signals.h). With a sysop terminal the exit routine's
// error line goes to standard error as well once the terminal has been
// given back, unless standard error is the caller's line.
//
// Child programs run as processes of their own (platform::ProcessSpawner);
// the sysop's terminal descriptors are offered to them (door/launch/).
//
// KELVANE_TIME_SCALE=<factor> (tests only) makes ticks come and pauses end
// that many times sooner.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "door/session/command_line.h"
#include "door/session/door_session.h"
#include "door/session/program_paths.h"
#include "platform/console/local_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "platform/delay.h"
#include "platform/descriptor.h"
#include "platform/line_log.h"
#include "platform/link.h"
#include "platform/spawn.h"
#include "platform/text_screen.h"
#include "platform/ticks.h"

namespace kelvane {

struct CallerLinePlan {
  enum class Kind : unsigned char { kNone, kStandardIo, kDescriptor, kSerial };
  Kind kind = Kind::kNone;
  int fd = -1;         // kDescriptor
  std::string device;  // kSerial
  bool telnet = false;
};

struct ConsolePlan {
  enum class Kind : unsigned char { kNone, kStandardIo, kDevice };
  Kind kind = Kind::kNone;
  std::string device;  // kDevice
};

// The serial device of port `com_port` as the door counts ports (0 is COM1).
std::string SerialDevicePath(std::uint16_t com_port, const EnvironmentLookup& env);
CallerLinePlan PlanCallerLine(const SessionSwitches& switches, const EnvironmentLookup& env);
ConsolePlan PlanConsole(const CallerLinePlan& line, bool stdio_are_terminals, const EnvironmentLookup& env);
// The factor of KELVANE_TIME_SCALE; 1 when unset or not a number from 1 to 100000.
double TimeScale(const EnvironmentLookup& env);

class RealDoorHost {
 public:
  // `words` are the command-line words.
  explicit RealDoorHost(const std::vector<std::string>& words);
  ~RealDoorHost();
  RealDoorHost(const RealDoorHost&) = delete;
  RealDoorHost& operator=(const RealDoorHost&) = delete;

  // The services for the session. Call ShowScreen once the session exists.
  DoorHost services();
  // Starts showing the local screen on the sysop's terminal, if there is one.
  void ShowScreen(const platform::TextScreen& screen);
  // Opens the door's log (door_log.h) named by KELVANE_LOG or beside the
  // program; one that cannot be opened costs a line on standard error.
  void OpenLog(const ProgramPaths& paths);
  // Gives the sysop's terminal back as it was found.
  void Close();

 private:
  void Log(const std::string& line);
  // Opens the sysop's terminal of console_plan_ and its keyboard; a device
  // that cannot be opened is added to `errors`.
  void OpenConsole(std::string& errors);
  // The local_logon service: a caller's line on standard input and output
  // is dropped, and when they are a terminal and no other sysop terminal
  // was chosen they become the sysop's.
  void TakeOverForLocalLogon(DoorSession& door);

  CallerLinePlan line_plan_;
  ConsolePlan console_plan_;
  // The sysop's terminal of a session without a caller's line, for a local
  // logon, which shows only once EXITINFO.BBS is read.
  ConsolePlan console_plan_for_local_logon_;
  std::unique_ptr<platform::CallerLink> link_;
  std::unique_ptr<platform::LocalKeyboard> keyboard_;
  std::unique_ptr<platform::TerminalRenderer> renderer_;
  std::unique_ptr<platform::TimerTicks> ticks_;
  std::unique_ptr<platform::RealDelay> delay_;
  std::unique_ptr<platform::AppendFileLog> log_;
  platform::ProcessSpawner spawner_;
  // The terminal device KELVANE_CONSOLE names, once opened.
  platform::OwnedDescriptor console_device_;
  int console_in_fd_ = -1;
  int console_out_fd_ = -1;
  int log_fd_ = -1;
  std::string line_problem_;
};

// Runs the door for the command line of a program on the real host (or,
// for a WATCH word, the watcher of node_watcher.h instead): builds
// the host from the switches before the door reads them (so the sysop's
// terminal shows even the earliest end), the session with the program's own
// paths, lets `wire` fill in the subsystems, runs the door and gives the
// host back. Returns the exit code for the BBS.
int RunDoorOnRealHost(int argc, char** argv, const DoorStep& wire);

}  // namespace kelvane
