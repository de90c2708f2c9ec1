// The door's program-wide directories, derived once at start.
//
// All of them are DOS-form strings ending in "\" (ProgramName excepted):
//   ProgramDir  - the directory of the door's own executable;
//   ProgramName - its name, at most 8 characters, cut before a ".",
//                 upper-cased; it names the configuration file;
//   SystemDir   - RA with a backslash, upper-cased: FILES.RA, FGROUPS.RA;
//   SessionDir  - RA with a backslash as given, or the node's directory
//                 below SystemDir with the M switch: EXITINFO.BBS, TAGLIST.RA;
//   TempDir     - TEMP with a backslash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane {

struct ProgramPaths {
  std::string ProgramDir;
  std::string ProgramName;
  std::string SystemDir;
  std::string SessionDir;
  std::string TempDir;
};

// `program_path` is the executable's path in DOS form (backslashes);
// `ra` and `temp` are the values of RA and TEMP (empty when unset).
ProgramPaths DeriveProgramPaths(std::string_view program_path, std::string_view ra, std::string_view temp);

// The same, from /proc/self/exe and the environment.
ProgramPaths ProgramPathsFromHost();

// SystemDir + "NODE" + node + "\".
std::string NodeSessionDir(std::string_view system_dir, std::uint16_t node);

// ProgramDir + ProgramName + ".CFG".
std::string ConfigFilePath(const ProgramPaths& paths);

}  // namespace kelvane
