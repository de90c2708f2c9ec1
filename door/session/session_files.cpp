#include "door/session/session_files.h"

#include "door/session/session_info.h"

namespace kelvane {

platform::ResolvedPath SessionFilePath(const platform::DriveMap& drives, std::string_view session_dir,
                                       std::string_view name) {
  return platform::ResolveBesideDropFile(drives, session_dir, kExitInfoFileName, name);
}

platform::ResolvedPath SessionFilePath(const DoorSession& door, std::string_view name) {
  if (door.exit_info_loaded && door.exit_info_file.ok()) {
    return {platform::BesideDropFile(door.exit_info_file.host_path, name), platform::DosError::kNone};
  }
  return SessionFilePath(door.paths.drives, door.paths.SessionDir, name);
}

}  // namespace kelvane
