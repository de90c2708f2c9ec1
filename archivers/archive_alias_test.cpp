/*
 * Checks ArchiveAlias against real files: the fixture lays out an area with two archives and moves
 * the process into a temporary directory, since aliases are made relative to the current one. The
 * tests read through the alias, swap the file behind the archive's name, close standard input
 * around Make, and offer paths that are not regular files. Two of them end by comparing the whole
 * tree, so a leftover alias directory fails them.
 */
#include "archivers/archive_alias.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "door/archive/testing/tool_runner.h"
#include "testsupport/host_files.h"

namespace kelvane::archivers {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs in a directory of its own, where the aliases are made.
class ArchiveAliasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "area");
    // Read as a pattern, "A?.ZIP" fits A1.ZIP too; the differing contents show which file was
    // opened.
    std::ofstream(dir_ / "area" / "A?.ZIP", std::ios::binary) << "the named archive";
    std::ofstream(dir_ / "area" / "A1.ZIP", std::ios::binary) << "another archive";
    previous_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // The working directory belongs to the whole process, so it is put back for whatever runs next.
  void TearDown() override { fs::current_path(previous_); }

  archive_testing::TempDirectory dir_;
  fs::path previous_;
};

TEST_F(ArchiveAliasTest, APlainNameForThatOneOpenFile) {
  std::optional<ArchiveAlias> alias = ArchiveAlias::Make("area/A?.ZIP", ".ZIP");
  ASSERT_TRUE(alias);
  EXPECT_TRUE(std::regex_match(alias->path(), std::regex(R"(\./\.archive-[A-Za-z0-9]{6}/ARCHIVE\.ZIP)")))
      << alias->path();
  EXPECT_EQ(fs::status(fs::path(alias->path()).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(ReadAll(alias->path()), "the named archive");
  // It stands for the file opened, whatever its name comes to stand for.
  fs::rename(dir_ / "area" / "A1.ZIP", dir_ / "area" / "A?.ZIP");
  // The link leads to the open descriptor, not to the path, so the rename changes the directory
  // entry but not what is read here.
  EXPECT_EQ(ReadAll(alias->path()), "the named archive");
  alias->Remove();
  EXPECT_EQ(testsupport::HostTree(dir_.path()), (std::set<std::string>{"area", "area/A?.ZIP"}));
}

// The archiver's standard streams are replaced when it starts, so the
// archive never takes the number of one, even where the wrapper had them
// closed.
TEST_F(ArchiveAliasTest, TheArchiveIsNeverAStandardStream) {
  const int saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  // With 0 free, open returns 0, the lowest free number, and Make has to move the archive up to 3
  // or higher.
  close(STDIN_FILENO);
  std::optional<ArchiveAlias> alias = ArchiveAlias::Make("area/A?.ZIP", ".ZIP");
  // Standard input comes back before the assertions, because a failing ASSERT leaves the test at
  // once.
  dup2(saved, STDIN_FILENO);
  close(saved);
  ASSERT_TRUE(alias);
  const std::string target = fs::read_symlink(alias->path()).string();
  ASSERT_TRUE(target.starts_with("/proc/self/fd/"));
  // "/proc/self/fd/" is 14 characters long, so the rest is the descriptor's number.
  EXPECT_GE(std::stoi(target.substr(14)), 3) << target;
}

TEST_F(ArchiveAliasTest, NoAliasForWhatIsNotARegularFile) {
  // Nothing writes to this FIFO: an open for reading without O_NONBLOCK would wait here forever.
  ASSERT_EQ(mkfifo((dir_ / "area" / "FIFO.ZIP").c_str(), 0600), 0);
  fs::create_directories(dir_ / "area" / "DIR.ZIP");
  for (const char* path : {"area/MISSING.ZIP", "area/FIFO.ZIP", "area/DIR.ZIP"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(ArchiveAlias::Make(path, ".ZIP"));
  }
  EXPECT_EQ(testsupport::HostTree(dir_.path()),
            (std::set<std::string>{"area", "area/A1.ZIP", "area/A?.ZIP", "area/DIR.ZIP", "area/FIFO.ZIP"}));
}

}  // namespace
}  // namespace kelvane::archivers
