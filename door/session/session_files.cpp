/*
 * Finds the host paths of the door's own session files, taking EXITINFO.BBS as reference name.
 */
#include "door/session/session_files.h"

#include "door/session/session_info.h"

namespace kelvane {

platform::ResolvedPath SessionFilePath(std::string_view session_dir, std::string_view name) {
  return platform::ResolveBesideDropFile(session_dir, kExitInfoFileName, name);
}

}  // namespace kelvane
