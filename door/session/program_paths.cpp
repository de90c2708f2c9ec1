#include "door/session/program_paths.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "base/text_helpers.h"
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

ProgramPaths ProgramPathsFromEnvironment(std::string_view executable_host_path, const EnvironmentLookup& env) {
  // The first of the variables that is set and not empty.
  const auto first_set = [&env](std::initializer_list<const char*> names) -> std::pair<std::string, std::string> {
    for (const char* name : names) {
      const char* value = env ? env(name) : nullptr;
      if (value != nullptr && *value != '\0') return {name, value};
    }
    return {};
  };
  const auto [system_variable, system_dir] = first_set({"RA", "ELEBBS"});
  auto [temp_variable, temp_dir] = first_set({"TEMP", "TMPDIR"});
  if (temp_variable.empty()) temp_dir = P_tmpdir;
  ProgramPaths paths = DeriveProgramPaths(platform::HostPathToDos(executable_host_path), system_dir, temp_dir);
  paths.no_system_dir = system_variable.empty();
  if (paths.no_system_dir) {
    // Never "\": the root directory is no BBS's system directory.
    paths.SystemDir.clear();
    paths.SessionDir.clear();
  }
  paths.system_dir_variable = system_variable;
  paths.temp_dir_variable = temp_variable;
  paths.drives = platform::DriveMap::FromEnvironment(env);
  if (const char* comspec = env ? env("COMSPEC") : nullptr) paths.command_interpreter = comspec;
  return paths;
}

ProgramPaths ProgramPathsFromHost() {
  return ProgramPathsFromEnvironment(platform::ExecutableHostPath(),
                                     [](const char* name) { return std::getenv(name); });
}

std::string NodeSessionDir(std::string_view system_dir, std::uint16_t node) {
  return CutString(std::string(system_dir) + "NODE" + IntToStr(node) + "\\");
}

std::string ConfigFilePath(const ProgramPaths& paths) {
  return CutString(paths.ProgramDir + paths.ProgramName + ".CFG");
}

}  // namespace kelvane
