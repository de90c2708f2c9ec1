// The temporary directory (TempDir) the viewer extracts archive entries
// below, as the log tells a sysop about it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

// The directory on the host and the variable it came from:
// "/var/tmp (TEMP)", "/tmp (the system's; TEMP and TMPDIR are not set)".
std::string TempDirShown(const DoorSession& door);

// Why the temporary directory cannot be worked in ("missing", "not a
// directory", "not writable"); nothing when it can.
std::optional<std::string> TempDirProblem(const DoorSession& door);

// For the log line of the end with "Could not change to temporary
// directory": the directory and why, or when the directory itself is fine,
// the door's own directory `work_dir` (a DOS path) inside it and why.
std::string TempDirFailureDetail(const DoorSession& door, std::string_view work_dir);

}  // namespace kelvane
