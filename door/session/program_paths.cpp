/*
 * Derives the door's directories and file names as text. ProgramPathsFromHost supplies the running
 * program's path and environment to DeriveProgramPaths. NodeSessionDir and ConfigFilePath then
 * append to its results and rely on directories already ending in a backslash.
 */
#include "door/session/program_paths.h"

#include <cstdlib>

#include "door/session/text/text_helpers.h"
#include "platform/dos_path.h"
#include "platform/program_path.h"

namespace kelvane {

ProgramPaths DeriveProgramPaths(std::string_view program_path, std::string_view ra, std::string_view temp) {
  ProgramPaths paths;
  const std::string path = CutString(program_path);
  // Scan back from the second-to-last character for the last backslash;
  // position 0 (none) keeps the whole path as the name.
  std::size_t name_start = 0;
  if (path.size() >= 2) {
    // The first index tried is size - 2, so a backslash in the last position is passed over. For
    // C:\DOORS\KELVANE.EXE the match is at 8 and the name starts at 9.
    for (std::size_t i = path.size() - 1; i-- > 0;) {
      if (path[i] == '\\') {
        name_start = i + 1;
        break;
      }
    }
  }
  // The cut to eight characters comes before the search for a dot: kelvane-door gives KELVANE-.
  std::string name = path.substr(name_start, 8);
  if (const std::size_t dot = name.find('.'); dot != std::string::npos) name.resize(dot);
  paths.ProgramName = UpperStr(name);
  paths.ProgramDir = path.substr(0, name_start);
  paths.SystemDir = UpperStr(AddBackslash(ra));
  paths.SessionDir = AddBackslash(ra);
  paths.TempDir = AddBackslash(temp);
  return paths;
}

ProgramPaths ProgramPathsFromHost() {
  const char* ra = std::getenv("RA");
  const char* temp = std::getenv("TEMP");
  // getenv returns null for an unset variable, and a string_view must not be built from null.
  return DeriveProgramPaths(platform::HostPathToDos(platform::ExecutableHostPath()), ra ? ra : "", temp ? temp : "");
}

std::string NodeSessionDir(std::string_view system_dir, std::uint16_t node) {
  return CutString(std::string(system_dir) + "NODE" + IntToStr(node) + "\\");
}

std::string ConfigFilePath(const ProgramPaths& paths) {
  return CutString(paths.ProgramDir + paths.ProgramName + ".CFG");
}

}  // namespace kelvane
