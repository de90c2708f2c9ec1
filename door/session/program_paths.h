// The door's program-wide directories, derived once at start.
//
// All of them are DOS-form strings ending in "\" (ProgramName excepted):
//   ProgramDir  - the directory of the door's own executable;
//   ProgramName - its name, at most 8 characters, cut before a ".",
//                 upper-cased; it names the configuration file;
//   SystemDir   - the BBS's system directory with a backslash, upper-cased:
//                 FILES.RA, FGROUPS.RA;
//   SessionDir  - the system directory with a backslash as given, or the
//                 node's directory below SystemDir with the M switch:
//                 EXITINFO.BBS, TAGLIST.RA;
//   TempDir     - the temporary directory with a backslash.
//
// On the host the system directory is RA, else ELEBBS (a Linux BBS that
// sets only its own variable); the temporary directory is TEMP, else
// TMPDIR, else the system's own (P_tmpdir), never the root directory. The
// drives these DOS paths are on map to host directories as the
// KELVANE_DRIVE_<X> variables said at start.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/drive_map.h"

namespace kelvane {

// Looks an environment variable up: its value, or null when it is unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

struct ProgramPaths {
  std::string ProgramDir;
  std::string ProgramName;
  std::string SystemDir;
  std::string SessionDir;
  std::string TempDir;
  // Neither RA nor ELEBBS was set: the door has no system directory and
  // ends at start saying so.
  bool no_system_dir = false;
  // The variable the system directory and the temporary directory came
  // from ("RA", "ELEBBS"; "TEMP", "TMPDIR"), empty for the system's
  // temporary directory: for the log.
  std::string system_dir_variable;
  std::string temp_dir_variable;
  // Which host directory each drive letter stands for.
  platform::DriveMap drives;
  // COMSPEC as it was at start: the command interpreter that runs external
  // programs; empty when it was unset or empty.
  std::string command_interpreter;
};

// `program_path` is the executable's path in DOS form (backslashes);
// `ra` and `temp` are the system and temporary directories (empty when unset).
ProgramPaths DeriveProgramPaths(std::string_view program_path, std::string_view ra, std::string_view temp);

// The same from the executable's host path and the environment.
ProgramPaths ProgramPathsFromEnvironment(std::string_view executable_host_path, const EnvironmentLookup& env);

// The same, from /proc/self/exe and the process's environment.
ProgramPaths ProgramPathsFromHost();

// SystemDir + "NODE" + node + "\".
std::string NodeSessionDir(std::string_view system_dir, std::uint16_t node);

// ProgramDir + ProgramName + ".CFG".
std::string ConfigFilePath(const ProgramPaths& paths);

// The message of a start without a system directory.
inline constexpr std::string_view kNoSystemDirMessage =
    "Neither RA nor ELEBBS is set: the door needs the BBS's system directory";

}  // namespace kelvane
