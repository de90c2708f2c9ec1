/*
 * Builds the surroundings of one door run and takes them down again. Planning functions turn the
 * switches and the environment into a plan for the caller's line and one for the sysop's terminal;
 * the RealDoorHost constructor opens what the plans name and owns it. The session sees this only
 * through the DoorHost that services() fills with raw pointers, so it must be filled again after a
 * step that adds or drops a service. RunDoorOnRealHost keeps that order: open, build the session,
 * attach screen and log, refresh the services, run, close, then write the held-back error lines.
 */
#include "door/session/door_host.h"

#include <cstdlib>

#include "base/text_helpers.h"
#include "door/session/door_exit.h"
#include "door/session/door_log.h"
#include "door/session/door_run.h"
#include "door/session/node_watcher.h"
#include "door/session/program_paths.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/descriptor.h"
#include "platform/dos_path.h"
#include "platform/stop_signals.h"

namespace kelvane {

namespace {

constexpr double kMaxTimeScale = 100000.0;

// An empty `env`, an unset variable and one set to nothing all give an empty string, so the
// callers treat the three alike.
std::string Lookup(const EnvironmentLookup& env, const std::string& name) {
  const char* value = env ? env(name.c_str()) : nullptr;
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

// `com_port` counts from 0 but the variable's number from 1: port 1 looks up KELVANE_COM2 and
// falls back to /dev/ttyS1.
std::string SerialDevicePath(std::uint16_t com_port, const EnvironmentLookup& env) {
  const std::string sysop_number = IntToStr(static_cast<std::int32_t>(com_port) + 1);
  const std::string named = Lookup(env, "KELVANE_COM" + sysop_number);
  if (!named.empty()) return named;
  return "/dev/ttyS" + IntToStr(com_port);
}

// The order of the tests is the precedence: local mode beats a handed-over descriptor, which beats
// a port. Port 255 stands for no port given.
CallerLinePlan PlanCallerLine(const SessionSwitches& switches, const EnvironmentLookup& env) {
  CallerLinePlan plan;
  plan.telnet = switches.telnet;
  if (switches.local_mode) {
    plan.kind = CallerLinePlan::Kind::kNone;
  } else if (switches.caller_handle) {
    plan.kind = CallerLinePlan::Kind::kDescriptor;
    plan.fd = *switches.caller_handle;
  } else if (switches.com_port != 255) {
    plan.kind = CallerLinePlan::Kind::kSerial;
    plan.device = SerialDevicePath(switches.com_port, env);
  } else {
    plan.kind = CallerLinePlan::Kind::kStandardIo;
  }
  return plan;
}

ConsolePlan PlanConsole(const CallerLinePlan& line, bool stdio_are_terminals, const EnvironmentLookup& env) {
  ConsolePlan plan;
  const std::string named = Lookup(env, "KELVANE_CONSOLE");
  // Tested before the device case, which would otherwise take "none" for a device name.
  if (named == "none") return plan;
  if (!named.empty()) {
    plan.kind = ConsolePlan::Kind::kDevice;
    plan.device = named;
    return plan;
  }
  if (stdio_are_terminals && line.kind != CallerLinePlan::Kind::kStandardIo) {
    plan.kind = ConsolePlan::Kind::kStandardIo;
  }
  return plan;
}

double TimeScale(const EnvironmentLookup& env) {
  const std::string text = Lookup(env, "KELVANE_TIME_SCALE");
  if (text.empty()) return 1.0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // The whole text must be a number: "abc" stops at its start and "20x" before its end, so both
  // give 1. Written as !(value >= 1.0), the test also turns away NaN, which compares false with
  // everything.
  if (end == text.c_str() || *end != '\0' || !(value >= 1.0) || value > kMaxTimeScale) return 1.0;
  return value;
}

RealDoorHost::RealDoorHost(const std::vector<std::string>& words) {
  // SIGTERM and SIGINT end the door through its exit routine. SIGHUP is a
  // hang-up: the caller's line puts its own handler over this one.
  platform::CatchStopSignals();
  const EnvironmentLookup env = [](const char* name) { return std::getenv(name); };
  // Without words both plans keep their kNone defaults, so neither a line nor a terminal is opened
  // below.
  if (!words.empty()) {
    const bool stdio_are_terminals =
        platform::IsTerminal(platform::kStandardInput) && platform::IsTerminal(platform::kStandardOutput);
    line_plan_ = PlanCallerLine(ScanSessionSwitches(words), env);
    console_plan_ = PlanConsole(line_plan_, stdio_are_terminals, env);
    // Planned as if there were no caller's line, so standard input and output are not ruled out
    // here; TakeOverForLocalLogon uses it later.
    console_plan_for_local_logon_ = PlanConsole(CallerLinePlan{}, stdio_are_terminals, env);
  }

  const platform::LinkOptions options{.telnet = line_plan_.telnet};
  std::string serial_error;
  switch (line_plan_.kind) {
    case CallerLinePlan::Kind::kNone:
      break;
    case CallerLinePlan::Kind::kStandardIo:
      link_ = platform::MakeDescriptorLink(platform::kStandardInput, platform::kStandardOutput, options);
      break;
    case CallerLinePlan::Kind::kDescriptor:
      if (const std::optional<std::string> problem = platform::HandedOverLineProblem(line_plan_.fd)) {
        // The problem is only noted and the link is still made; services() hands the text to the
        // session.
        line_problem_ = "/H" + std::to_string(line_plan_.fd) + ": " + *problem;
      }
      link_ = platform::MakeDescriptorLink(line_plan_.fd, line_plan_.fd, options);
      break;
    case CallerLinePlan::Kind::kSerial:
      link_ = platform::MakeSerialLink(line_plan_.device, options, &serial_error);
      break;
  }

  OpenConsole(serial_error);

  // Standard error is the BBS's log unless it is the caller's line.
  const auto is_standard_error = [](int fd) { return platform::SameFile(platform::kStandardError, fd); };
  // Compared by file, not by number, since standard error may be redirected onto the line. At -1
  // Log writes nothing.
  log_fd_ = platform::kStandardError;
  if ((line_plan_.kind == CallerLinePlan::Kind::kStandardIo &&
       (is_standard_error(platform::kStandardInput) || is_standard_error(platform::kStandardOutput))) ||
      (line_plan_.kind == CallerLinePlan::Kind::kDescriptor && is_standard_error(line_plan_.fd))) {
    log_fd_ = -1;
  }

  const double scale = TimeScale(env);
  ticks_ = std::make_unique<platform::TimerTicks>(scale);
  delay_ = std::make_unique<platform::RealDelay>(scale);
  // Waits until log_fd_ is settled, so the message cannot land on the caller's line. It may hold a
  // serial and a terminal failure, joined by "; ".
  if (!serial_error.empty()) Log(serial_error);
}

RealDoorHost::~RealDoorHost() {
  Close();
}

// Runs a second time on a local logon and then replaces the keyboard. A device that fails to open
// leaves both descriptors at -1, which selects NoKeyboard.
void RealDoorHost::OpenConsole(std::string& errors) {
  switch (console_plan_.kind) {
    case ConsolePlan::Kind::kNone:
      break;
    case ConsolePlan::Kind::kStandardIo:
      console_in_fd_ = platform::kStandardInput;
      console_out_fd_ = platform::kStandardOutput;
      break;
    case ConsolePlan::Kind::kDevice: {
      std::string error;
      console_device_ = platform::OpenTerminalDevice(console_plan_.device, error);
      if (console_device_.valid()) {
        console_in_fd_ = console_out_fd_ = console_device_.get();
      } else {
        errors += (errors.empty() ? "" : "; ") + std::string("sysop terminal ") + console_plan_.device + ": " + error;
      }
      break;
    }
  }
  if (console_in_fd_ >= 0) {
    keyboard_ = std::make_unique<platform::TerminalKeyboard>(console_in_fd_);
  } else {
    keyboard_ = std::make_unique<platform::NoKeyboard>();
  }
}

void RealDoorHost::TakeOverForLocalLogon(DoorSession& door) {
  // Only standard input and output were taken for a caller's line that a
  // local logon does not have.
  if (line_plan_.kind != CallerLinePlan::Kind::kStandardIo) return;
  // door.host still points at the dropped link until services() refills it at the end, so no step
  // between may use it.
  link_.reset();
  line_plan_ = CallerLinePlan{};
  const ConsolePlan& plan = console_plan_for_local_logon_;
  if (console_plan_.kind == ConsolePlan::Kind::kNone && plan.kind == ConsolePlan::Kind::kStandardIo) {
    console_plan_ = plan;
    std::string errors;
    OpenConsole(errors);
    ShowScreen(door.screen);
  }
  log_fd_ = platform::kStandardError;  // no caller's line now
  door.host = services();
}

void RealDoorHost::Log(const std::string& line) {
  if (log_fd_ < 0) return;
  platform::WriteAll(log_fd_, "kelvane: " + line + "\n");
}

// The pointers are a snapshot and stay owned by this object, which must outlive the session.
DoorHost RealDoorHost::services() {
  DoorHost host;
  host.link = link_.get();
  host.keyboard = keyboard_.get();
  host.renderer = renderer_.get();
  host.ticks = ticks_.get();
  host.delay = delay_.get();
  host.log_fd = log_fd_;
  host.spawner = &spawner_;
  host.console_in_fd = console_in_fd_;
  host.console_out_fd = console_out_fd_;
  host.stop_requested = platform::StopRequested;
  host.local_logon = [this](DoorSession& door) { TakeOverForLocalLogon(door); };
  host.log = log_.get();
  host.line_problem = line_problem_;
  return host;
}

void RealDoorHost::OpenLog(const ProgramPaths& paths) {
  const char* setting = std::getenv("KELVANE_LOG");
  const std::optional<std::string> path = LogFilePath(paths, setting != nullptr ? setting : "");
  if (!path) return;
  const platform::ResolvedPath resolved = platform::ResolveDosPath(paths.drives, *path, platform::PathUse::kCreate);
  std::string error;
  if (resolved.ok()) {
    log_ = platform::AppendFileLog::Open(resolved.host_path, error);
  } else {
    error = std::string(platform::DosErrorName(resolved.error));
  }
  // An unresolved path and a failed open both leave log_ null and share this message; the run goes
  // on without a log.
  if (!log_) Log("the log " + LogText(platform::ShownPath(paths.drives, *path)) + " cannot be opened: " + error);
}

void RealDoorHost::ShowScreen(const platform::TextScreen& screen) {
  if (console_out_fd_ < 0 || renderer_) return;
  renderer_ = std::make_unique<platform::TerminalRenderer>(screen);
  if (!renderer_->Open(console_out_fd_)) {
    Log("sysop terminal: " + renderer_->Error());
    // A null renderer tells the exit routine that nobody watches, so its error line goes to the
    // log descriptor at once.
    renderer_.reset();
  }
}

// Renderer and keyboard let go before the device they use is closed. The destructor calls this
// again after RunDoorOnRealHost has.
void RealDoorHost::Close() {
  if (renderer_) renderer_->Close();
  if (auto* terminal = dynamic_cast<platform::TerminalKeyboard*>(keyboard_.get())) terminal->Close();
  console_device_.Close();
  console_in_fd_ = console_out_fd_ = -1;
}

int RunDoorOnRealHost(int argc, char** argv, const DoorStep& wire) {
  std::vector<std::string> words = CommandLineWords(argc, argv);
  // The environment's settings are read here, once: the drive mapping holds
  // for the whole run, for every file the program opens.
  ProgramPaths paths = ProgramPathsFromHost();
  platform::UseDrives(paths.drives);
  // Decided before the host exists, so a watcher opens no caller's line or sysop's terminal.
  if (const std::optional<WatchRequest> watch = FindWatchRequest(words)) {
    return RunNodeWatcher(*watch, paths);
  }
  RealDoorHost host(words);
  DoorSession door(host.services(), std::move(words));
  host.ShowScreen(door.screen);
  door.paths = std::move(paths);
  host.OpenLog(door.paths);
  // Picks up the renderer and the log, which did not exist when the session was built.
  door.host = host.services();
  if (wire) wire(door);
  const int code = RunDoor(door);
  host.Close();
  WriteLogAfterScreen(door);
  return code;
}

}  // namespace kelvane
