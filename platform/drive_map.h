// Which host directory each DOS drive letter stands for.
//
// A program reads the mapping once at start, from the variables
// KELVANE_DRIVE_A to KELVANE_DRIVE_Z (KELVANE_DRIVE_C=/srv/bbs maps C:), and
// hands the value to whatever resolves its DOS paths (platform/dos_path.h).
// A drive whose variable is unset or empty is unmapped: no path on it can be
// opened. Changing a variable later has no effect on the program.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class DriveMap {
 public:
  // Looks an environment variable up: its value, or null when it is unset.
  using Lookup = std::function<const char*(const char*)>;

  // The mapping the variables give, each looked up once.
  static DriveMap FromEnvironment(const Lookup& lookup);
  // The same from the process's environment.
  static DriveMap FromProcessEnvironment();

  // Maps `letter` (either case) to `host_directory`; an empty directory
  // unmaps it. A character that is no letter maps nothing.
  DriveMap& Map(char letter, std::string host_directory);

  // The host directory of `letter` (either case); nothing when unmapped.
  std::optional<std::string_view> RootOf(char letter) const;

 private:
  std::array<std::string, 26> roots_{};
};

// The environment variable that maps a drive letter: KELVANE_DRIVE_C for c or C.
std::string DriveVariableName(char drive_letter);

// The program's own mapping, for the file operations that are not handed
// one: what UseDrives installed at start; in a program that installs none,
// the process's environment as it was at the first call.
const DriveMap& ProgramDrives();
// Installs the program's mapping; a program calls it once at start, before
// its file operations begin (a test, around each of its cases).
void UseDrives(DriveMap drives);

}  // namespace platform
