/*
 * Checks OwnedDirectory against a real file system: each test gets a scratch directory opened as
 * parent_, plants files, links or FIFOs in it through ordinary host calls, acts through parent_ or
 * a directory made from it, and then looks at the result by host path again. Planting and checking
 * thus mostly bypass the class under test. The tests cover making and opening private directories,
 * holding one across a rename, emptying one, looking at files and making unique names.
 */
#include "platform/owned_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "testsupport/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class OwnedDirectoryTest : public ::testing::Test {
 protected:
  OwnedDirectoryTest() : parent_(OwnedDirectory::Open(scratch_.path().string())) {}

  fs::path At(const std::string& name) { return scratch_.path() / name; }
  // A file that cannot be opened reads as an empty string, so comparing with non-empty text also
  // checks that the file is there.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Must stay declared before parent_: members are built in this order, and the constructor opens
  // parent_ from scratch_'s path. Destruction runs the other way, so parent_ goes first.
  testsupport::ScratchDir scratch_{"owned-dir-test"};
  OwnedDirectory parent_;
};

// What MakePrivate makes of each thing that may stand under the name: only
// a directory of this user is used (and made private); anything else is
// reported and left exactly as it was.
TEST_F(OwnedDirectoryTest, MakePrivateUsesOnlyADirectoryOfThisUser) {
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> plant;  // empty: nothing there
    PrivateDirOutcome outcome;
  };
  const std::vector<Case> cases{
      {"nothing", {}, PrivateDirOutcome::kReady},
      {"own directory open to all",
       [](const fs::path& at) {
         fs::create_directory(at);
         // create_directory is subject to the umask, so the mode is set explicitly; the case needs
         // a real 0777 for the change to 0700 to show.
         fs::permissions(at, fs::perms::all);
       },
       PrivateDirOutcome::kReady},
      {"symlink to a directory", [this](const fs::path& at) { fs::create_directory_symlink(scratch_.path(), at); },
       PrivateDirOutcome::kNotOwn},
      {"dangling symlink", [](const fs::path& at) { fs::create_symlink("/no/such", at); }, PrivateDirOutcome::kNotOwn},
      {"file", [](const fs::path& at) { testsupport::WriteHostFile(at, std::string_view("x")); },
       PrivateDirOutcome::kNotOwn},
      {"FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, PrivateDirOutcome::kNotOwn},
      {"another user's directory",
       [](const fs::path& at) {
         fs::create_directory(at);
         ASSERT_EQ(chown(at.c_str(), 65534, 65534), 0);
       },
       PrivateDirOutcome::kNotOwn},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only root can give a directory to another user, so for anyone else the chown would fail; the
    // case is skipped before it uses up a number.
    if (c.what == "another user's directory" && geteuid() != 0) continue;
    // The cases share one parent, so each gets a name of its own: D1, D2 and so on.
    const std::string name = "D" + std::to_string(++number);
    struct stat before {};
    if (c.plant) {
      c.plant(At(name));
      // lstat rather than stat: a dangling symlink would make stat fail, and the entry itself is
      // what must stay unchanged, not its target.
      ASSERT_EQ(lstat(At(name).c_str(), &before), 0);
    }
    OwnedDirectory made;
    EXPECT_EQ(parent_.MakePrivate(name, made), c.outcome);
    struct stat after {};
    ASSERT_EQ(lstat(At(name).c_str(), &after), 0);
    if (c.outcome == PrivateDirOutcome::kReady) {
      ASSERT_TRUE(made.valid());
      EXPECT_TRUE(S_ISDIR(after.st_mode));
      EXPECT_EQ(after.st_mode & 07777, 0700u);
    } else {
      EXPECT_FALSE(made.valid());
      // st_mode holds the file type as well as the permission bits, so equality rules out both a
      // replaced entry of another type and a changed mode.
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
    }
  }
  // Unlike MakePrivate, which is ready when nothing stands under the name, OpenPrivate reports the
  // absence and creates nothing.
  OwnedDirectory missing;
  EXPECT_EQ(parent_.OpenPrivate("NOT_THERE", missing), PrivateDirOutcome::kMissing);
  EXPECT_FALSE(fs::exists(At("NOT_THERE")));
}

// Once held, the directory is what is used, whatever its name stands for
// afterwards: files reach it through ReachPath, and RemoveHeld leaves a
// directory that took over its name alone.
TEST_F(OwnedDirectoryTest, TheDirectoryHeldIsUsedWhateverItsNameStandsForLater) {
  OwnedDirectory held;
  ASSERT_EQ(parent_.MakePrivate("KVL1", held), PrivateDirOutcome::kReady);
  // From here the held directory is called MOVED, and KVL1 is a different one with a file of its
  // own.
  fs::rename(At("KVL1"), At("MOVED"));
  fs::create_directory(At("KVL1"));
  testsupport::WriteHostFile(At("KVL1") / "THEIRS.TXT", std::string_view("theirs"));

  testsupport::WriteHostFile(fs::path(held.ReachPath()) / "MINE.TXT", std::string_view("mine"));
  EXPECT_EQ(Read(At("MOVED") / "MINE.TXT"), "mine");
  // MINE.TXT exists only in MOVED, so a valid descriptor shows that the lookup starts at the held
  // directory and not at the name KVL1.
  const int fd = held.OpenForReading("MINE.TXT");
  EXPECT_GE(fd, 0);
  close(fd);

  EXPECT_FALSE(parent_.RemoveHeld("KVL1", held));
  EXPECT_EQ(Read(At("KVL1") / "THEIRS.TXT"), "theirs");
  EXPECT_TRUE(fs::exists(At("MOVED") / "MINE.TXT")) << "not emptied either";
  // Under its present name the same directory is removed, although MINE.TXT is still in it.
  EXPECT_TRUE(parent_.RemoveHeld("MOVED", held));
  EXPECT_FALSE(fs::exists(At("MOVED")));
}

// Empty deletes directories inside with their contents and symlinks as
// links: what a symlink points to stays.
TEST_F(OwnedDirectoryTest, EmptyNeverFollowsASymlink) {
  // Nothing else creates OUTSIDE, or SUB and DEEP below, so the test relies on WriteHostFile
  // making the parent directories.
  testsupport::WriteHostFile(At("OUTSIDE") / "KEEP.TXT", std::string_view("keep"));
  OwnedDirectory held;
  ASSERT_EQ(parent_.MakePrivate("WORK", held), PrivateDirOutcome::kReady);
  testsupport::WriteHostFile(At("WORK") / "A.TXT", std::string_view("a"));
  testsupport::WriteHostFile(At("WORK") / "SUB" / "DEEP" / "B.TXT", std::string_view("b"));
  // A deletion that went through this link would take KEEP.TXT with it, which the check of
  // OUTSIDE's tree would show.
  fs::create_directory_symlink(At("OUTSIDE"), At("WORK") / "LINKDIR");
  fs::create_symlink(At("OUTSIDE") / "KEEP.TXT", At("WORK") / "LINKFILE");
  ASSERT_EQ(mkfifo((At("WORK") / "FIFO").c_str(), 0600), 0);

  EXPECT_TRUE(held.Empty());
  EXPECT_TRUE(held.EntryNames().empty());
  EXPECT_EQ(testsupport::HostTree(At("OUTSIDE")), (std::set<std::string>{"KEEP.TXT"}));
  EXPECT_EQ(Read(At("OUTSIDE") / "KEEP.TXT"), "keep");
}

// What LookAtFile reports is the file it opened: only a regular file counts
// as one, with its size; a symlink is never followed and a FIFO never
// waited on.
TEST_F(OwnedDirectoryTest, LookAtFileTellsARegularFileFromAnythingElse) {
  testsupport::WriteHostFile(At("FILE.TXT"), std::string_view("12345"));
  testsupport::WriteHostFile(At("EMPTY.TXT"), std::string_view(""));
  fs::create_symlink(At("FILE.TXT"), At("LINK.TXT"));
  fs::create_directory(At("DIR"));
  ASSERT_EQ(mkfifo(At("FIFO").c_str(), 0600), 0);
  struct Case {
    std::string name;
    FileKind kind;
    std::uint64_t size;
  };
  // The sizes follow from the text written, 5 for "12345"; LINK.TXT would also give 5 if it were
  // followed, but must give 0. The name file.txt differs from an existing one only in case and
  // must not match it.
  for (const Case& c : std::vector<Case>{
           {"FILE.TXT", FileKind::kRegular, 5},
           {"EMPTY.TXT", FileKind::kRegular, 0},
           {"NONE.TXT", FileKind::kMissing, 0},
           {"file.txt", FileKind::kMissing, 0},
           {"../FILE.TXT", FileKind::kMissing, 0},
           {"LINK.TXT", FileKind::kOther, 0},
           {"DIR", FileKind::kOther, 0},
           {"FIFO", FileKind::kOther, 0},
       }) {
    const FileLook look = parent_.LookAtFile(c.name);
    EXPECT_EQ(look.kind, c.kind) << c.name;
    EXPECT_EQ(look.size, c.size) << c.name;
  }
  // An object that holds no directory answers kMissing, even though FILE.TXT exists in the scratch
  // directory.
  EXPECT_EQ(OwnedDirectory().LookAtFile("FILE.TXT").kind, FileKind::kMissing);
}

TEST_F(OwnedDirectoryTest, MakeUniquePrivateNamesItLikeMkdtemp) {
  testsupport::WriteHostFile(At("KVL1"), std::string_view("planted"));
  OwnedDirectory first;
  OwnedDirectory second;
  std::string first_name;
  std::string second_name;
  ASSERT_TRUE(parent_.MakeUniquePrivate("KVL1.", first, first_name));
  ASSERT_TRUE(parent_.MakeUniquePrivate("KVL1.", second, second_name));
  EXPECT_NE(first_name, second_name);
  for (const std::string& name : {first_name, second_name}) {
    // The prefix "KVL1." has 5 characters and the unique part adds 6, as mkdtemp's does, which
    // makes 11.
    EXPECT_EQ(name.size(), 11u);
    EXPECT_EQ(name.substr(0, 5), "KVL1.");
    struct stat info {};
    ASSERT_EQ(lstat(At(name).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
}

}  // namespace
}  // namespace platform
