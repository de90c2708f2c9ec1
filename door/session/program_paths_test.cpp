#include "door/session/program_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace kelvane {
namespace {

TEST(DeriveProgramPaths, TakesDirectoryAndNameFromTheProgramPath) {
  struct Case {
    const char* program;
    const char* dir;
    const char* name;
  };
  // The cases include a name of exactly eight characters, whose dot falls outside the cut, a
  // longer one without a dot, a path without a backslash, which leaves the directory empty, and an
  // empty path.
  for (const Case& c :
       {Case{"C:\\DOORS\\KELVANE.EXE", "C:\\DOORS\\", "KELVANE"}, Case{"C:\\DOORS\\OTHER.EXE", "C:\\DOORS\\", "OTHER"},
        Case{"C:\\DOORS\\ABCDEFGH.EXE", "C:\\DOORS\\", "ABCDEFGH"},
        Case{"\\opt\\bbs\\kelvane", "\\opt\\bbs\\", "KELVANE"},
        Case{"\\opt\\bbs\\kelvane-door", "\\opt\\bbs\\", "KELVANE-"}, Case{"KELVANE.EXE", "", "KELVANE"},
        Case{"", "", ""}}) {
    const ProgramPaths paths = DeriveProgramPaths(c.program, "", "");
    EXPECT_EQ(paths.ProgramDir, c.dir) << c.program;
    EXPECT_EQ(paths.ProgramName, c.name) << c.program;
  }
  EXPECT_EQ(ConfigFilePath(DeriveProgramPaths("C:\\DOORS\\OTHER.EXE", "", "")), "C:\\DOORS\\OTHER.CFG");
}

TEST(DeriveProgramPaths, BuildsTheBoardDirectoriesFromRaAndTemp) {
  const ProgramPaths paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "c:\\ra", "c:\\temp\\");
  // Only SystemDir is upper-cased; SessionDir keeps the case of RA. TEMP already ends in a
  // backslash here and must not get a second one.
  EXPECT_EQ(paths.SystemDir, "C:\\RA\\");
  EXPECT_EQ(paths.SessionDir, "c:\\ra\\");
  EXPECT_EQ(paths.TempDir, "c:\\temp\\");
  EXPECT_EQ(NodeSessionDir(paths.SystemDir, 3), "C:\\RA\\NODE3\\");

  const ProgramPaths unset = DeriveProgramPaths("C:\\KELVANE.EXE", "", "");
  // Unset variables give a lone backslash, not an empty string, and RunNodeWatcher tests for that
  // value.
  EXPECT_EQ(unset.SystemDir, "\\");
  EXPECT_EQ(unset.SessionDir, "\\");
  EXPECT_EQ(unset.TempDir, "\\");
}

}  // namespace
}  // namespace kelvane

namespace kelvane {
namespace {

// A Linux BBS may set only its own variable for the system directory, and
// none for the temporary one: the door never falls back on the root
// directory for either.
TEST(ProgramPathsFromEnvironment, TakesTheSystemAndTemporaryDirectoriesFromTheFirstVariableSet) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    const char* system_dir;  // nullptr: none
    const char* system_variable;
    const char* temp_dir;
    const char* temp_variable;
  };
  const std::string system_temp = std::string(P_tmpdir) + "\\";
  const std::vector<Case> cases = {
      {"RA and TEMP",
       {{"RA", "/srv/ra"}, {"ELEBBS", "/srv/ele"}, {"TEMP", "/var/t"}, {"TMPDIR", "/x"}},
       "/SRV/RA\\",
       "RA",
       "/var/t\\",
       "TEMP"},
      {"ELEBBS alone", {{"ELEBBS", "/srv/ele/"}}, "/SRV/ELE/\\", "ELEBBS", system_temp.c_str(), ""},
      {"empty RA",
       {{"RA", ""}, {"ELEBBS", "/srv/ele"}, {"TEMP", ""}, {"TMPDIR", "/run/t"}},
       "/SRV/ELE\\",
       "ELEBBS",
       "/run/t\\",
       "TMPDIR"},
      {"nothing", {}, nullptr, "", system_temp.c_str(), ""},
  };
  for (const Case& c : cases) {
    const EnvironmentLookup env = [&c](const char* name) -> const char* {
      for (const auto& [key, value] : c.env) {
        if (std::string_view(key) == name) return value;
      }
      return nullptr;
    };
    const ProgramPaths paths = ProgramPathsFromEnvironment("/srv/doors/kelvane", env);
    EXPECT_EQ(paths.ProgramDir, "\\srv\\doors\\") << c.name;
    EXPECT_EQ(paths.no_system_dir, c.system_dir == nullptr) << c.name;
    if (c.system_dir != nullptr) {
      EXPECT_EQ(paths.SystemDir, c.system_dir) << c.name;
    }
    EXPECT_NE(paths.SystemDir, "\\") << c.name << ": never the root directory";
    EXPECT_EQ(paths.system_dir_variable, c.system_variable) << c.name;
    EXPECT_EQ(paths.TempDir, c.temp_dir) << c.name;
    EXPECT_EQ(paths.temp_dir_variable, c.temp_variable) << c.name;
  }
}

// The drive mapping comes with the paths, from the same environment.
TEST(ProgramPathsFromEnvironment, TakesTheDriveMappingFromTheSameEnvironment) {
  const EnvironmentLookup env = [](const char* name) -> const char* {
    if (std::string_view(name) == "KELVANE_DRIVE_C") return "/srv/bbs";
    if (std::string_view(name) == "RA") return "C:\\RA";
    return nullptr;
  };
  const ProgramPaths paths = ProgramPathsFromEnvironment("/srv/doors/kelvane", env);
  EXPECT_EQ(paths.drives.RootOf('C'), "/srv/bbs");
  EXPECT_FALSE(paths.drives.RootOf('D'));
  EXPECT_EQ(paths.command_interpreter, "") << "COMSPEC unset";
}

}  // namespace
}  // namespace kelvane
