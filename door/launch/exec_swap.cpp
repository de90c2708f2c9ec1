#include "door/launch/exec_swap.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "base/text_helpers.h"
#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/door_link.h"
#include "door/session/door_log.h"
#include "platform/dos_path.h"
#include "platform/program_path.h"
#include "platform/stop_signals.h"

namespace kelvane {

namespace {

constexpr std::array<std::string_view, 3> kDosProgramExtensions = {".COM", ".EXE", ".BAT"};

// "/C" (either case) followed by a blank or nothing.
bool StartsWithInterpreterSwitch(std::string_view args) {
  return args.size() >= 2 && args[0] == '/' && (args[1] == 'C' || args[1] == 'c') &&
         (args.size() == 2 || args[2] == ' ');
}

std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t", start), text.size());
    words.emplace_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

bool HasDirectoryPart(std::string_view program) {
  return program.find_first_of("/\\") != std::string_view::npos || (program.size() >= 2 && program[1] == ':');
}

// The signal to pass on to a running child once the door was asked to stop;
// 0 until then. A host that keeps no signal number (a test's) stands for
// SIGTERM.
int StopSignalFor(DoorSession& door) {
  if (!door.host.stop_requested()) return 0;
  const int caught = platform::StopSignal();
  return caught != 0 ? caught : platform::TerminateSignal();
}

}  // namespace

void EndWithSwapError(DoorSession& door, std::string_view what, int error) {
  LogLine(door, std::string(kSwapErrorText) + ": " + std::string(what) + " (" + std::strerror(error) + ")");
  // The exit routine shows the line below the closing screen, where the
  // sysop can read it (written before it, the closing screen would cover
  // it at once).
  DoorStep previous = door.hooks.exit;
  door.hooks.exit = [previous](DoorSession& d) {
    if (previous) previous(d);
    WriteExitText(d, kSwapErrorText);
  };
  EndDoor(kExitNormal);
}

std::string AbsoluteHostPath(std::string path) {
  if (path.empty() || path.front() == '/') return path;
  while (path.size() > 2 && path.starts_with("./")) path.erase(0, 2);
  const std::string cwd = platform::CurrentHostDirectory();
  if (cwd.empty()) return path;
  return cwd + (cwd.back() == '/' ? "" : "/") + path;
}

bool IsDosProgram(std::string_view program) {
  const std::string name = UpperStr(platform::DosFileName(program));
  for (const std::string_view extension : kDosProgramExtensions) {
    if (name.ends_with(extension)) return true;
  }
  return false;
}

std::vector<std::string> ProgramArguments(std::string_view program, std::string_view args) {
  if (!StartsWithInterpreterSwitch(args)) return SplitAtBlanks(args);
  const std::string command(args.substr(args.size() > 2 ? 3 : 2));
  return {IsDosProgram(program) ? "/C" : "-c", command};
}

std::string ProgramHostPath(const platform::DriveMap& drives, std::string_view program) {
  if (!HasDirectoryPart(program)) return std::string(program);
  const platform::ResolvedPath resolved = platform::ResolveDosPath(drives, program, platform::PathUse::kExisting);
  if (!resolved.ok()) return {};
  return AbsoluteHostPath(resolved.host_path);
}

platform::ChildResult ExecSwap(DoorSession& door, std::string_view program, std::string_view args,
                               platform::ChildRequest child) {
  platform::ChildResult result;
  result.end = platform::ChildEnd::kNotExecuted;
  child.program = ProgramHostPath(door.paths.drives, program);
  child.args = ProgramArguments(program, args);
  if (child.program.empty()) {
    result.error = ENOENT;
    return result;
  }
  if (door.host.spawner == nullptr) {
    result.error = ENOSYS;
    return result;
  }
  CheckStopRequest(door);
  if (door.host.stop_requested) child.stop_signal = [&door] { return StopSignalFor(door); };
  result = door.host.spawner->Run(child);
  if (result.end == platform::ChildEnd::kNoResources) {
    EndWithSwapError(door,
                     "no " + std::string(platform::LackingResource(result.error)) + " to be had for " + child.program,
                     result.error);
  }
  // The caller hung up while the child had the line: its tree is gone.
  if (result.end == platform::ChildEnd::kHungUp) EndDoor(kExitCarrierLost);
  // Stopped while the child ran: the door ends as at any other moment.
  CheckStopRequest(door);
  return result;
}

}  // namespace kelvane
