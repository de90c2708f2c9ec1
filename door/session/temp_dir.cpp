/*
 * Words the state of the temporary directory for the log. The checks go through ProblemOf, which
 * maps a DOS path to the host and asks the platform for a verdict. TempDirFailureDetail builds on
 * the other two functions and adds the door's own directory.
 */
#include "door/session/temp_dir.h"

#include "door/session/door_log.h"
#include "platform/directory_check.h"
#include "platform/dos_path.h"

namespace kelvane {

namespace {

// Keeps at least one character: "/tmp//" gives "/tmp", while "/" and an empty path stay as they
// are.
std::string WithoutClosingSeparator(std::string_view dos_path) {
  std::string path(dos_path);
  while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::optional<std::string> ProblemOf(const platform::DriveMap& drives, std::string_view dos_dir,
                                     platform::Ownership ownership) {
  const platform::ResolvedPath resolved = platform::ResolveDosPath(drives, dos_dir);
  if (!resolved.ok()) return "missing";
  const platform::DirectoryProblem problem = platform::CheckDirectory(resolved.host_path, ownership);
  if (problem == platform::DirectoryProblem::kNone) return std::nullopt;
  return std::string(platform::DirectoryProblemText(problem));
}

}  // namespace

std::string TempDirShown(const DoorSession& door) {
  const std::string where = WhereOnHost(WithoutClosingSeparator(door.paths.TempDir));
  if (!door.paths.temp_dir_variable.empty()) return where + " (" + door.paths.temp_dir_variable + ")";
  return where + " (the system's; TEMP and TMPDIR are not set)";
}

std::optional<std::string> TempDirProblem(const DoorSession& door) {
  return ProblemOf(door.paths.drives, WithoutClosingSeparator(door.paths.TempDir), platform::Ownership::kAnyOwner);
}

// The outer directory goes first because a missing one would make `work_dir` look missing too. It
// may belong to anyone, while `work_dir` must be the door's own. When both pass, the closing
// sentence names no cause.
std::string TempDirFailureDetail(const DoorSession& door, std::string_view work_dir) {
  if (const std::optional<std::string> problem = TempDirProblem(door)) {
    return "the temporary directory " + TempDirShown(door) + " is " + *problem;
  }
  if (const std::optional<std::string> problem = ProblemOf(door.paths.drives, work_dir, platform::Ownership::kOwn)) {
    return WhereOnHost(work_dir) + " is " + *problem;
  }
  return WhereOnHost(work_dir) + " could not be made ready";
}

}  // namespace kelvane
