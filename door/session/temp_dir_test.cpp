/*
 * Runs the wording functions against real directories below a scratch directory, with a fake door
 * that supplies the paths. Use points the door at a directory, and the tests compare the text that
 * comes back. The ownership test needs root, since it gives one directory away and then looks at
 * another as a different user.
 */
#include "door/session/temp_dir.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/session/testing/fake_door.h"
#include "testsupport/host_files.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

class TempDirTest : public ::testing::Test {
 protected:
  // The assignment replaces the whole of `paths`, so the variable's name has to be set after it.
  // An empty name stands for the system's own directory.
  void Use(const fs::path& dir, const char* variable = "TEMP") {
    fake_.door.paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", dir.string());
    fake_.door.paths.temp_dir_variable = variable;
  }

  testsupport::ScratchDir scratch_{"temp-dir"};
  testing::FakeDoor fake_;
};

TEST_F(TempDirTest, SaysWhereItIsAndWhereThatCameFrom) {
  Use(scratch_.path());
  EXPECT_EQ(TempDirShown(fake_.door), scratch_.path().string() + " (TEMP)");
  Use(scratch_.path(), "");
  EXPECT_EQ(TempDirShown(fake_.door), scratch_.path().string() + " (the system's; TEMP and TMPDIR are not set)");
}

TEST_F(TempDirTest, SaysWhyADirectoryCannotBeWorkedIn) {
  testsupport::WriteHostFile(scratch_.path() / "a-file", std::string_view("x"));
  struct Case {
    fs::path dir;
    const char* problem;  // nullptr: none
  };
  for (const Case& c :
       {Case{scratch_.path(), nullptr}, Case{scratch_.path() / "missing", "missing"},
        Case{scratch_.path() / "a-file", "not a directory"}, Case{scratch_.path() / "a-file" / "below", "missing"}}) {
    Use(c.dir);
    const std::optional<std::string> problem = TempDirProblem(fake_.door);
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, std::nullopt) << c.dir;
    } else {
      EXPECT_EQ(problem, std::string(c.problem)) << c.dir;
    }
  }
  Use(scratch_.path() / "missing");
  EXPECT_EQ(TempDirFailureDetail(fake_.door, (scratch_.path() / "missing" / "KVL1").string()),
            "the temporary directory " + (scratch_.path() / "missing").string() + " (TEMP) is missing");
}

// A directory of another user: /tmp-like shared ones may be used when they
// may be written in; the node's own directory inside must be the door's.
TEST_F(TempDirTest, ADirectoryOfAnotherUserIsNamedAsSuch) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  const fs::path shared = scratch_.path() / "shared";
  fs::create_directories(shared / "KVL1");
  ASSERT_EQ(::chown((shared / "KVL1").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  Use(shared);
  // The outer directory passes, so the detail goes on to KVL1, which now belongs to user 65534.
  EXPECT_EQ(TempDirProblem(fake_.door), std::nullopt);
  EXPECT_EQ(TempDirFailureDetail(fake_.door, (shared / "KVL1").string()),
            (shared / "KVL1").string() + " is not the door's user's");

  // Seen by another user, a directory of root's it may not write in.
  const fs::path roots = scratch_.path() / "roots";
  fs::create_directories(roots);
  // User 65534 must be able to pass through the scratch directory, or the check could fail before
  // it reaches `roots`.
  ASSERT_EQ(::chmod(scratch_.path().c_str(), 0755), 0);
  // Giving up root cannot be undone, so a child does it and the test process keeps its rights.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: after setuid the process no longer has the right to change it.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    Use(roots);
    // _exit skips the destructors and exit handlers the child inherited from the test process; the
    // verdict travels in the exit code.
    _exit(TempDirProblem(fake_.door) == std::optional<std::string>("not writable") ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no other user to run as; 3: not reported as not writable";
}

}  // namespace
}  // namespace kelvane
