/*
 * Checks the path rules on literal DOS strings, so the results depend on neither the environment
 * nor the disk.
 */
#include "door/session/program_paths.h"

#include <gtest/gtest.h>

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
