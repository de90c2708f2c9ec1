/*
 * Checks the letter table through an in-memory environment, then resolves real files in scratch
 * directories, first with two maps side by side and then with the process-wide one. The first two
 * tests touch neither the process environment nor the disk. The last one replaces the process-wide
 * map and leaves an empty map installed.
 */
#include "platform/drive_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "platform/dos_path.h"
#include "testsupport/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// An environment of its own, looked up as getenv would be.
DriveMap::Lookup LookupIn(const std::map<std::string, std::string>& variables) {
  // Captures the variables by reference and returns pointers into their strings, so they must
  // outlive the lookup and stay unchanged while it is used.
  return [&variables](const char* name) -> const char* {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
  };
}

TEST(DriveMap, TakesEachDriveFromItsVariable) {
  // The lookup asks for the upper-case names A to Z, so the entries ending in c and 1 are never
  // read; D is set but empty, which RootOf reports like the unset E.
  const std::map<std::string, std::string> environment = {
      {"KELVANE_DRIVE_C", "/srv/bbs"},  {"KELVANE_DRIVE_Z", "/mnt/cd"},   {"KELVANE_DRIVE_D", ""},
      {"KELVANE_DRIVE_c", "/not/this"}, {"KELVANE_DRIVE_1", "/nor/this"}, {"RA", "C:\\RA"}};
  const DriveMap drives = DriveMap::FromEnvironment(LookupIn(environment));
  struct Case {
    char letter;
    std::optional<std::string> root;
  };
  for (const Case& c :
       {Case{'C', "/srv/bbs"}, Case{'c', "/srv/bbs"}, Case{'Z', "/mnt/cd"}, Case{'z', "/mnt/cd"},
        Case{'D', std::nullopt}, Case{'E', std::nullopt}, Case{'1', std::nullopt}, Case{':', std::nullopt}}) {
    const std::optional<std::string_view> root = drives.RootOf(c.letter);
    EXPECT_EQ(root ? std::optional<std::string>(*root) : std::nullopt, c.root) << c.letter;
  }
  EXPECT_FALSE(DriveMap::FromEnvironment(nullptr).RootOf('C'));
}

TEST(DriveMap, MapsAndUnmapsInEitherCase) {
  DriveMap drives;
  // '%' has no index, so this second Map stores nothing and still returns the map.
  drives.Map('f', "/srv/files").Map('%', "/nowhere");
  EXPECT_EQ(drives.RootOf('F'), "/srv/files");
  drives.Map('F', "");
  EXPECT_FALSE(drives.RootOf('f'));
  EXPECT_EQ(DriveVariableName('q'), "KELVANE_DRIVE_Q");
}

// Two boards in one process: the same DOS path names a file on each.
TEST(DriveMap, OneProcessResolvesTwoBoards) {
  const testsupport::ScratchDir first{"drive-map-test"};
  const testsupport::ScratchDir second{"drive-map-test"};
  for (const fs::path& board : {first.path(), second.path()}) {
    fs::create_directories(board / "RA");
    std::ofstream(board / "RA" / "FILES.RA") << "x";
  }
  const DriveMap one = DriveMap().Map('C', first.path().string());
  const DriveMap other = DriveMap().Map('C', second.path().string());
  // The lower-case path must reach RA/FILES.RA on each board; equivalent compares the files
  // themselves, not the spelling of the paths.
  EXPECT_TRUE(fs::equivalent(ResolveDosPath(one, "C:\\ra\\files.ra").host_path, first.path() / "RA" / "FILES.RA"));
  EXPECT_TRUE(fs::equivalent(ResolveDosPath(other, "C:\\ra\\files.ra").host_path, second.path() / "RA" / "FILES.RA"));
  EXPECT_EQ(ResolveDosPath(DriveMap{}, "C:\\RA\\FILES.RA").error, DosError::kPathNotFound);
  EXPECT_EQ(UnmappedDrive(one, "c:\\RA"), std::nullopt);
  EXPECT_EQ(UnmappedDrive(DriveMap{}, "c:\\RA"), 'C');
}

// The operations handed no map use the one the program installed at start.
TEST(DriveMap, TheProgramsMapIsTheOneInstalled) {
  const testsupport::ScratchDir board{"drive-map-test"};
  std::ofstream(board.path() / "FILES.RA") << "x";
  UseDrives(DriveMap().Map('Y', board.path().string()));
  EXPECT_EQ(ProgramDrives().RootOf('Y'), board.path().string());
  EXPECT_TRUE(ResolveDosPath("Y:\\FILES.RA").ok());
  // A map without drives still counts as installed, so ProgramDrives does not fall back to the
  // environment and Y: has no root.
  UseDrives(DriveMap{});
  EXPECT_EQ(ResolveDosPath("Y:\\FILES.RA").error, DosError::kPathNotFound);
}

}  // namespace
}  // namespace platform
