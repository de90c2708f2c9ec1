#include "platform/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A temporary tree of mixed-case names, mapped as drive C:.
class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("dos_path_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "RA" / "FILEBASE" / "HDR");
    fs::create_directories(root_ / "RA" / "node1");
    fs::create_directories(root_ / "Mixed");
    fs::create_directories(root_ / "lower");
    fs::create_directories(root_ / "empty");
    Touch("RA/FILES.RA");
    Touch("RA/FILEBASE/HDR/FDB1.HDR");
    Touch("RA/node1/exitinfo.bbs");
    Touch("Mixed/Read.Me");
    Touch("Mixed/READ.ME");
    Touch("lower/exitinfo.bbs");
    Touch("lower/1234");
    drives_.Map('C', root_.string());
  }
  void TearDown() override { fs::remove_all(root_); }
  void Touch(const std::string& relative) { std::ofstream(root_ / relative) << "x"; }
  std::string Host(const std::string& relative) const { return (root_ / relative).string(); }

  fs::path root_;
  DriveMap drives_;  // C: is the tree, Q: is unmapped
};

TEST_F(DosPathTest, ResolvesExistingNamesWithAnyCaseAndEitherSeparator) {
  struct Case {
    const char* dos_path;
    const char* host;
  };
  for (const Case& c :
       {Case{"C:\\RA\\FILES.RA", "RA/FILES.RA"}, Case{"c:\\ra\\files.ra", "RA/FILES.RA"},
        Case{"C:/RA/FileBase/hdr/fdb1.hdr", "RA/FILEBASE/HDR/FDB1.HDR"},
        Case{"C:\\RA\\NODE1\\EXITINFO.BBS", "RA/node1/exitinfo.bbs"}, Case{"C:\\RA\\\\FILES.RA", "RA/FILES.RA"},
        Case{"C:\\RA\\..\\..\\RA\\FILES.RA", "RA/FILES.RA"}}) {
    const ResolvedPath resolved = ResolveDosPath(drives_, c.dos_path);
    ASSERT_TRUE(resolved.ok()) << c.dos_path;
    EXPECT_TRUE(fs::equivalent(resolved.host_path, Host(c.host))) << c.dos_path << " -> " << resolved.host_path;
  }
}

TEST_F(DosPathTest, ExactMatchWinsAndCaseVariantsResolveInByteOrder) {
  EXPECT_EQ(ResolveDosPath(drives_, "C:\\Mixed\\Read.Me").host_path, Host("Mixed/Read.Me"));
  EXPECT_EQ(ResolveDosPath(drives_, "C:\\Mixed\\READ.ME").host_path, Host("Mixed/READ.ME"));
  // Neither spelling exact: "READ.ME" sorts before "Read.Me".
  EXPECT_EQ(ResolveDosPath(drives_, "C:\\MIXED\\read.me").host_path, Host("Mixed/READ.ME"));
}

TEST_F(DosPathTest, MissingPartsGiveDosErrors) {
  struct Case {
    const char* dos_path;
    DosError error;
  };
  for (const Case& c :
       {Case{"C:\\RA\\NOFILE.RA", DosError::kFileNotFound}, Case{"C:\\NODIR\\FILES.RA", DosError::kPathNotFound},
        Case{"C:\\RA\\FILES.RA\\X", DosError::kPathNotFound}, Case{"Q:\\RA\\FILES.RA", DosError::kPathNotFound},
        Case{"", DosError::kFileNotFound}}) {
    EXPECT_EQ(ResolveDosPath(drives_, c.dos_path).error, c.error) << c.dos_path;
  }
}

TEST_F(DosPathTest, NewNamesFollowTheCaseOfTheirDirectory) {
  struct Case {
    const char* dos_path;
    const char* host;
  };
  for (const Case& c : {// an existing case variant is reused
                        Case{"C:\\RA\\NODE1\\EXITINFO.BBS", "RA/node1/exitinfo.bbs"},
                        // all lower case around: the new name is lower case
                        Case{"C:\\LOWER\\TAGLIST.RA", "lower/taglist.ra"},
                        // upper case names around: as given
                        Case{"C:\\RA\\TAGLIST.RA", "RA/TAGLIST.RA"},
                        // an empty directory: as given
                        Case{"C:\\EMPTY\\TagList.RA", "empty/TagList.RA"}}) {
    const ResolvedPath resolved = ResolveDosPath(drives_, c.dos_path, PathUse::kCreate);
    ASSERT_TRUE(resolved.ok()) << c.dos_path;
    EXPECT_EQ(fs::path(resolved.host_path).lexically_normal(), fs::path(Host(c.host)).lexically_normal()) << c.dos_path;
  }
  EXPECT_EQ(ResolveDosPath(drives_, "C:\\NODIR\\NEW.TXT", PathUse::kCreate).error, DosError::kPathNotFound);
}

TEST_F(DosPathTest, PathsWithoutDriveAreHostPaths) {
  const std::string absolute = HostPathToDos(Host("RA/FILES.RA"));
  EXPECT_EQ(absolute.find('/'), std::string::npos);
  EXPECT_TRUE(fs::equivalent(ResolveDosPath(drives_, absolute).host_path, Host("RA/FILES.RA")));

  const fs::path before = fs::current_path();
  fs::current_path(root_ / "RA");
  EXPECT_TRUE(ResolveDosPath(drives_, "files.ra").ok());
  EXPECT_TRUE(ResolveDosPath(drives_, "FILEBASE\\HDR\\FDB1.HDR").ok());
  fs::current_path(before);
}

// A file kept beside the BBS's drop file takes the drop file's case, and
// only that exact name is it: a stale case variant is another file.
TEST_F(DosPathTest, FilesBesideTheDropFileTakeItsCase) {
  fs::create_directories(root_ / "RA" / "NODE2");
  fs::create_directories(root_ / "RA" / "Node3");
  Touch("RA/node1/KELVANE.TXT");  // an upper-case name beside the lower-case drop file
  Touch("RA/node1/TAGLIST.RA");   // left by an older door
  Touch("RA/NODE2/EXITINFO.BBS");
  Touch("RA/Node3/ExitInfo.BBS");
  struct Case {
    const char* directory;
    const char* host;
  };
  for (const Case& c : {Case{"C:\\RA\\NODE1\\", "RA/node1/taglist.ra"}, Case{"c:\\ra\\node1", "RA/node1/taglist.ra"},
                        Case{"C:\\RA\\NODE2\\", "RA/NODE2/TAGLIST.RA"}, Case{"C:\\RA\\NODE3\\", "RA/Node3/TAGLIST.RA"},
                        // No drop file: the rules of a new file.
                        Case{"C:\\EMPTY\\", "empty/TAGLIST.RA"}, Case{"C:\\MIXED\\", "Mixed/TAGLIST.RA"}}) {
    const ResolvedPath path = ResolveBesideDropFile(drives_, c.directory, "EXITINFO.BBS", "TAGLIST.RA");
    ASSERT_TRUE(path.ok()) << c.directory;
    EXPECT_EQ(path.host_path, Host(c.host)) << c.directory;
  }
  EXPECT_EQ(ResolveBesideDropFile(drives_, "C:\\NONE\\", "EXITINFO.BBS", "TAGLIST.RA").error, DosError::kPathNotFound);
  EXPECT_EQ(ResolveBesideDropFile(drives_, Host("RA/NODE2"), "EXITINFO.BBS", "1.KVL").host_path,
            Host("RA/NODE2/1.KVL"));
}

// A Linux BBS erases its exitinfo.bbs when the caller hangs up; a door that
// then wrote EXITINFO.BBS anew left a stale file beside the fresh one the
// BBS writes for the next caller. The newest is the BBS's, whatever its case.
TEST_F(DosPathTest, TheDropFileIsTheNewestOfItsCaseVariants) {
  fs::create_directories(root_ / "RA" / "NODE4");
  fs::create_directories(root_ / "RA" / "NODE4" / "Exitinfo.bbs");  // a directory is no drop file
  Touch("RA/NODE4/EXITINFO.BBS");
  Touch("RA/NODE4/exitinfo.bbs");
  const auto now = fs::file_time_type::clock::now();
  struct Case {
    const char* newest;
    const char* older;
    const char* beside;
  };
  for (const Case& c :
       {Case{"exitinfo.bbs", "EXITINFO.BBS", "taglist.ra"}, Case{"EXITINFO.BBS", "exitinfo.bbs", "TAGLIST.RA"}}) {
    fs::last_write_time(root_ / "RA" / "NODE4" / c.older, now - std::chrono::minutes(5));
    fs::last_write_time(root_ / "RA" / "NODE4" / c.newest, now);
    const DropFile drop = FindDropFile(drives_, "C:\\RA\\NODE4\\", "EXITINFO.BBS");
    ASSERT_TRUE(drop.path.ok()) << c.newest;
    EXPECT_EQ(drop.path.host_path, Host(std::string("RA/NODE4/") + c.newest));
    EXPECT_EQ(drop.others, std::vector<std::string>{Host(std::string("RA/NODE4/") + c.older)});
    EXPECT_EQ(ResolveBesideDropFile(drives_, "C:\\RA\\NODE4", "EXITINFO.BBS", "TAGLIST.RA").host_path,
              Host(std::string("RA/NODE4/") + c.beside));
  }
  // Equal times: the first in byte order, as a lookup of the name finds it.
  fs::last_write_time(root_ / "RA" / "NODE4" / "exitinfo.bbs", now);
  fs::last_write_time(root_ / "RA" / "NODE4" / "EXITINFO.BBS", now);
  EXPECT_EQ(FindDropFile(drives_, "C:\\RA\\NODE4", "EXITINFO.BBS").path.host_path, Host("RA/NODE4/EXITINFO.BBS"));

  EXPECT_EQ(FindDropFile(drives_, "C:\\RA\\", "EXITINFO.BBS").path.error, DosError::kFileNotFound);
  EXPECT_EQ(FindDropFile(drives_, "C:\\RA\\NODE9\\", "EXITINFO.BBS").path.error, DosError::kPathNotFound);
  EXPECT_EQ(FindDropFile(drives_, "Q:\\RA\\", "EXITINFO.BBS").path.error, DosError::kPathNotFound);
}

// The system directory is upper-cased as the door builds it: a message names
// what is on the host, as far as it is there.
TEST_F(DosPathTest, AHostPathIsShownAsTheHostNamesIt) {
  std::string upper = Host("RA");
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ShownPath(drives_, upper + "\\NODE1\\kelvane.sock"), Host("RA/node1/kelvane.sock"));
  EXPECT_EQ(ShownPath(drives_, upper + "\\NODE1\\EXITINFO.BBS"), Host("RA/node1/exitinfo.bbs"));
  EXPECT_EQ(ShownPath(drives_, upper + "\\NODE7\\EXITINFO.BBS"), Host("RA/NODE7/EXITINFO.BBS"));
  EXPECT_EQ(ShownPath(drives_, "C:\\ra/node1\\EXITINFO.BBS"), "C:\\ra\\node1\\EXITINFO.BBS") << "a DOS path as given";
}

TEST(ShownPath, ShowsOneFormOfSeparators) {
  EXPECT_EQ(ShownPath(DriveMap{}, "/srv/bbs\\NODE1\\EXITINFO.BBS"), "/srv/bbs/NODE1/EXITINFO.BBS");
  EXPECT_EQ(ShownPath(DriveMap{}, "C:\\RA/node1\\EXITINFO.BBS"), "C:\\RA\\node1\\EXITINFO.BBS");
  EXPECT_EQ(ShownPath(DriveMap{}, "bbs\\EXITINFO.BBS"), "bbs/EXITINFO.BBS");
  EXPECT_EQ(ShownPath(DriveMap{}, ""), "");
}

TEST(DosFileName, TakesThePartAfterTheLastSeparator) {
  EXPECT_EQ(DosFileName("C:\\RA\\FILES.RA"), "FILES.RA");
  // The drive colon ends the directory part even without a separator after it.
  EXPECT_EQ(DosFileName("C:FILES.RA"), "FILES.RA");
  EXPECT_EQ(DosFileName("dir/a.txt"), "a.txt");
  EXPECT_EQ(DosFileName("NAME"), "NAME");
}

}  // namespace
}  // namespace platform
