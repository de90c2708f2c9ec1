/*
 * Runs one archiver command through RunCommand under the limits of its ArchiverRun and reduces the
 * result to the three ends an extraction tells apart.
 */
#include "door/archive/viewer/archiver_run.h"

#include <chrono>

#include "door/launch/external_programs.h"

namespace kelvane {

ArchiverEnd RunArchiver(DoorSession& door, const ArchiverRun& run) {
  ChildOptions options;
  options.line = ChildLine::kNone;
  options.file_size_limit = run.file_size_limit;
  options.time_limit = std::chrono::seconds(run.time_limit_s);
  options.working_directory_fd = run.working_dir_fd;
  options.path_first = run.path_dir;
  const ChildResult result = RunCommand(door, run.command, options);
  if (result.StoppedByLimit()) return ArchiverEnd::kStoppedByLimit;
  if (result.end == platform::ChildEnd::kNoResources || result.end == platform::ChildEnd::kNotExecuted) {
    return ArchiverEnd::kNotStarted;
  }
  // A failing exit code ends up here too, so the caller must still look for the extracted file.
  return ArchiverEnd::kEnded;
}

}  // namespace kelvane
