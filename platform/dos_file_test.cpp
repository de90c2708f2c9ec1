/*
 * Exercises DOS-path file operations against a real directory tree that the fixture builds under
 * the temporary directory and maps to drive D:. The fixture tests start from one three-byte file,
 * NODE1/EXITINFO.BBS holding "old", and their expected counts and contents follow from it. Results
 * are checked both through the platform functions and by looking at the host tree with
 * std::filesystem, so a wrong name or a leftover temporary file shows. Checks that need another
 * user or a sudden kill run in a child process, the former reporting by exit status. The tests
 * after the fixture ones cover files in memory, errno mapping and failure texts, with no tree of
 * their own.
 */
#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_source.h"
#include "testsupport/program_drives.h"
#include "testsupport/traced_child.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Reads by host path with a plain stream, so the content is judged without the code under test. A
// file that cannot be opened gives an empty string, which still fails a comparison with any
// expected text.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test a fresh tree. The process id in the directory name keeps test processes running
// at the same time apart; tests within one process reuse the same path, so the tree has to be gone
// before the next SetUp fills it.
class DosFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("dos_file_test_" + std::to_string(::getpid()));
    // A run that ended before its TearDown may have left a tree under the same process id. Its
    // files would upset the tests that count directory entries.
    fs::remove_all(root_);
    fs::create_directories(root_ / "NODE1");
    // The temporary stream closes at the end of this statement, so the three bytes are in the file
    // before the test body opens it.
    std::ofstream(root_ / "NODE1" / "EXITINFO.BBS") << "old";
    drive_.emplace('D', root_);
  }
  void TearDown() override {
    // The mapping goes before the tree does, so D: does not point at a directory that has been
    // removed.
    drive_.reset();
    fs::remove_all(root_);
  }
  fs::path root_;
  std::optional<testsupport::ProgramDrive> drive_;  // D: mapped for the test
};

// A file shorter than the buffer separates the two reads: for 3 bytes and a buffer of 8, Read
// succeeds with a count of 3, while ReadExactly fails.
TEST_F(DosFileTest, ReadsAndReportsShortReads) {
  DosFile file;
  ASSERT_EQ(DosFile::OpenForReading("d:\\node1\\exitinfo.bbs", file), DosError::kNone);
  std::uint8_t buffer[8] = {};
  std::size_t count = 0;
  EXPECT_EQ(file.Read(buffer, count), DosError::kNone);
  EXPECT_EQ(count, 3u);
  // The read above left the position at 3. Without going back, ReadExactly would fail for finding
  // nothing at all, not for getting 3 of the 8 bytes.
  ASSERT_EQ(file.Seek(0), DosError::kNone);
  EXPECT_EQ(file.ReadExactly(buffer), DosError::kReadFault);
  std::uint64_t size = 0;
  EXPECT_EQ(file.Size(size), DosError::kNone);
  EXPECT_EQ(size, 3u);
}

// By its exact name a file opens without a lookup first, in any other case
// through the walk; reads at an offset leave the file position alone.
TEST_F(DosFileTest, OpensByAnyCaseAndReadsAtOffsets) {
  // The first spelling is the one on disk, the second matches it only without regard to case. Both
  // must report the host path as it is spelled on disk.
  for (const char* path : {"D:\\NODE1\\EXITINFO.BBS", "d:\\node1\\exitinfo.bbs"}) {
    DosFile file;
    ASSERT_EQ(DosFile::OpenForReading(path, file), DosError::kNone) << path;
    EXPECT_EQ(fs::path(file.host_path()), root_ / "NODE1" / "EXITINFO.BBS") << path;
    EXPECT_EQ(file.size_when_opened(), std::optional<std::uint64_t>(3)) << path;
    std::uint8_t buffer[8] = {};
    std::size_t count = 0;
    // From offset 1 of "old" two bytes remain, "ld".
    EXPECT_EQ(file.ReadAt(1, buffer, count), DosError::kNone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "ld");
    // Offset 5 lies past the end of the 3 bytes. That is an end of file with a count of 0, not an
    // error.
    EXPECT_EQ(file.ReadAt(5, buffer, count), DosError::kNone);
    EXPECT_EQ(count, 0u);
    // Two reads at offsets came before this one, yet it starts at 0 and gets the whole "old". Had
    // either moved the position, the text would be shorter.
    EXPECT_EQ(file.Read(buffer, count), DosError::kNone);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), "old");
  }
  DosFile device;
  ASSERT_EQ(DosFile::OpenForReading("/dev/null", device), DosError::kNone);
  EXPECT_EQ(device.size_when_opened(), std::nullopt) << "a device's end only a read finds";
}

// Gone is only a file nothing stands at any more; a path that cannot be
// looked along (a file where a directory should be) is not taken for one.
TEST_F(DosFileTest, FileGoneOnlyWhenNothingIsThere) {
  // The resolved path is built by hand and needs no lookup, so it stays usable after the file and
  // its directory are removed below.
  const ResolvedPath exit_info{(root_ / "NODE1" / "EXITINFO.BBS").string()};
  EXPECT_FALSE(FileGone(exit_info));
  // EXITINFO.BBS is a regular file, so the host cannot look for INSIDE beneath it. This differs
  // from finding nothing there and must not count as gone.
  EXPECT_FALSE(FileGone(ResolvedPath{(root_ / "NODE1" / "EXITINFO.BBS" / "INSIDE").string()}));
  fs::remove(exit_info.host_path);
  EXPECT_TRUE(FileGone(exit_info));
  fs::remove_all(root_ / "NODE1");
  EXPECT_TRUE(FileGone(exit_info));
}

// Tells three failures apart: the last name is missing, a directory on the way is missing, and the
// name is a directory, which is refused as access denied. After them the object must hold no open
// file.
TEST_F(DosFileTest, OpenFailuresCarryDosNumbers) {
  DosFile file;
  EXPECT_EQ(DosFile::OpenForReading("D:\\NODE1\\MISSING.BBS", file), DosError::kFileNotFound);
  EXPECT_EQ(DosFile::OpenForReading("D:\\NODE2\\EXITINFO.BBS", file), DosError::kPathNotFound);
  EXPECT_EQ(DosFile::OpenForReading("D:\\NODE1", file), DosError::kAccessDenied);
  EXPECT_FALSE(file.is_open());
}

TEST_F(DosFileTest, UpdateOpenIsRefusedForAReadOnlyFile) {
  // Mode 0444 takes the write bit from the owner too, so owning the file does not help the child.
  fs::permissions(root_ / "NODE1" / "EXITINFO.BBS",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root may write any file: the check runs in a child that gives up root
  // when it has it, as a door's user on a board would be.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first, because a process that has given up root may no longer change
    // its group. A process that is not root skips both calls and runs the checks as it is.
    if (::geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    DosFile file;
    // The child leaves by _exit with a number for the check that failed. Returning from the body
    // would run TearDown in the child and delete the tree while the parent still uses it.
    if (DosFile::OpenForUpdate("D:\\NODE1\\EXITINFO.BBS", file) != DosError::kAccessDenied) _exit(3);
    if (DosFile::OpenForReading("D:\\NODE1\\EXITINFO.BBS", file) != DosError::kNone) _exit(4);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Status 2 means the child could not give up root, so the check had no meaning here and the test
  // is skipped. Statuses 3 and 4 are real failures.
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no other user to run as";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the update open was not refused; 4: the read open failed";
}

TEST_F(DosFileTest, AtomicReplacementKeepsTheExistingNameAndMode) {
  // Sets mode 0640, which the new content's file must take over. The check below fails if the
  // replacement keeps a mode of its own instead.
  fs::permissions(root_ / "NODE1" / "EXITINFO.BBS",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  // The name is given in lower case on purpose: the entry on disk must stay EXITINFO.BBS, with no
  // second file of the other spelling beside it.
  ASSERT_EQ(ReplaceFileAtomically("D:\\NODE1\\exitinfo.bbs", bytes), DosError::kNone);
  std::string contents;
  ASSERT_EQ(ReadWholeFile("D:\\NODE1\\EXITINFO.BBS", contents), DosError::kNone);
  EXPECT_EQ(contents, std::string("\x01\x02\x03\x04", 4));
  EXPECT_EQ(fs::status(root_ / "NODE1" / "EXITINFO.BBS").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Nothing but the file itself is left in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "NODE1"), fs::directory_iterator()), 1);
}

// A BBS that has gone on took its drop file away: a write-back that must
// only replace it leaves the directory as the BBS left it, where a plain
// replacement would make the file anew.
TEST_F(DosFileTest, AReplacementOfAFileThatMustBeThereNeverMakesItAnew) {
  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  const ReplaceOptions only_if_present{.only_if_present = true};
  // With the file in place the option changes nothing: the replacement goes through as usual.
  ASSERT_EQ(ReplaceFileAtomically("D:\\NODE1\\EXITINFO.BBS", bytes, only_if_present), DosError::kNone);
  std::string contents;
  ASSERT_EQ(ReadWholeFile("D:\\NODE1\\EXITINFO.BBS", contents), DosError::kNone);
  EXPECT_EQ(contents, "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "NODE1"), fs::directory_iterator()), 1)
      << "the old content went with the temporary name";

  // Stands for a path resolved while the file was still there and used after it is gone.
  const ResolvedPath read_before{(root_ / "NODE1" / "EXITINFO.BBS").string()};
  fs::remove(root_ / "NODE1" / "EXITINFO.BBS");
  EXPECT_EQ(ReplaceFileAtomically(read_before, bytes, only_if_present), DosError::kFileNotFound);
  EXPECT_TRUE(fs::is_empty(root_ / "NODE1"));
  // A link whose file is gone, and a directory that is gone.
  fs::create_symlink(root_ / "NODE1" / "GONE.BBS", root_ / "NODE1" / "EXITINFO.BBS");
  // Without the option, a replacement through a link to a missing file creates that file, as the
  // symbolic link test below shows. Here the target must stay missing.
  EXPECT_EQ(ReplaceFileAtomically(read_before, bytes, only_if_present), DosError::kFileNotFound);
  EXPECT_FALSE(fs::exists(root_ / "NODE1" / "GONE.BBS"));
  // A missing directory also counts as a file that is gone, so the result is kFileNotFound. The
  // next test, by DOS path and without the option, gets kPathNotFound.
  const ResolvedPath in_gone_directory{(root_ / "NODE9" / "EXITINFO.BBS").string()};
  EXPECT_EQ(ReplaceFileAtomically(in_gone_directory, bytes, only_if_present), DosError::kFileNotFound);
  EXPECT_FALSE(fs::exists(root_ / "NODE9"));
}

// A missing directory on a mapped drive and a drive letter the fixture does not map give the same
// error, kPathNotFound.
TEST_F(DosFileTest, AtomicReplacementIntoAMissingDirectoryFailsAndLeavesNothing) {
  const std::uint8_t bytes[] = {1};
  EXPECT_EQ(ReplaceFileAtomically("D:\\NODE9\\TAGLIST.RA", bytes), DosError::kPathNotFound);
  EXPECT_EQ(ReplaceFileAtomically("Q:\\TAGLIST.RA", bytes), DosError::kPathNotFound);
}

// The BBS runs as one user and the door as another: the door may write
// EXITINFO.BBS but not create files in its directory. The write-back then
// writes the file in place; a new file there still fails.
TEST_F(DosFileTest, AtomicReplacementWritesInPlaceWhereTheDirectoryTakesNoNewFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  const fs::path file = root_ / "NODE1" / "EXITINFO.BBS";
  // Only the file is given away. The directory stays with root and gets mode 0755, so the child
  // may write the file but cannot create a temporary one beside it.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  fs::permissions(root_ / "NODE1", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const std::uint8_t bytes[] = {'n', 'e', 'w', '!', '!'};
    if (ReplaceFileAtomically("D:\\NODE1\\EXITINFO.BBS", bytes) != DosError::kNone) _exit(3);
    // Shorter than the five bytes written before it, to show that writing in place also cuts the
    // file: otherwise "ab" over "new!!" would leave "abw!!".
    const std::uint8_t shorter[] = {'a', 'b'};
    if (ReplaceFileAtomically("D:\\NODE1\\EXITINFO.BBS", shorter) != DosError::kNone) _exit(4);
    // TAGLIST.RA does not exist, so there is nothing to write over in place and the refusal to
    // create a file reaches the caller.
    if (ReplaceFileAtomically("D:\\NODE1\\TAGLIST.RA", shorter) != DosError::kAccessDenied) _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // An assertion and not a skip as in the read-only test: this test has already made sure it runs
  // as root, which can change its user.
  ASSERT_NE(WEXITSTATUS(status), 2) << "no other user to run as";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3, 4: the write-back failed; 5: a new file was made";
  std::string contents;
  ASSERT_EQ(ReadWholeFile("D:\\NODE1\\EXITINFO.BBS", contents), DosError::kNone);
  EXPECT_EQ(contents, "ab");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "NODE1"), fs::directory_iterator()), 1);
}

TEST_F(DosFileTest, AtomicReplacementKeepsTheOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  const fs::path file = root_ / "NODE1" / "EXITINFO.BBS";
  // The replacement runs as root, so a new file would belong to root unless the old owner and
  // group are carried over to it.
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  const std::uint8_t bytes[] = {1, 2};
  ASSERT_EQ(ReplaceFileAtomically("D:\\NODE1\\EXITINFO.BBS", bytes), DosError::kNone);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

// A session directory that links EXITINFO.BBS elsewhere: the link stays and
// the file it points at gets the content.
TEST_F(DosFileTest, AtomicReplacementOfASymbolicLinkReplacesItsTarget) {
  fs::create_directories(root_ / "REAL");
  std::ofstream(root_ / "REAL" / "EXITINFO.BBS") << "old";
  fs::remove(root_ / "NODE1" / "EXITINFO.BBS");
  fs::create_symlink(root_ / "REAL" / "EXITINFO.BBS", root_ / "NODE1" / "EXITINFO.BBS");
  // The second link points at a file that does not exist yet. Replacing through it must create
  // NOTYET.RA in REAL and leave the link a link.
  fs::create_symlink(root_ / "REAL" / "NOTYET.RA", root_ / "NODE1" / "TAGLIST.RA");
  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  ASSERT_EQ(ReplaceFileAtomically("D:\\NODE1\\EXITINFO.BBS", bytes), DosError::kNone);
  ASSERT_EQ(ReplaceFileAtomically("D:\\NODE1\\TAGLIST.RA", bytes), DosError::kNone);
  EXPECT_TRUE(fs::is_symlink(root_ / "NODE1" / "EXITINFO.BBS"));
  EXPECT_TRUE(fs::is_symlink(root_ / "NODE1" / "TAGLIST.RA"));
  for (const char* name : {"EXITINFO.BBS", "NOTYET.RA"}) {
    std::string contents;
    ASSERT_EQ(ReadWholeFile((root_ / "REAL" / name).string(), contents), DosError::kNone);
    EXPECT_EQ(contents, "new") << name;
  }
  // Two entries are the two targets, so no temporary file was left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "REAL"), fs::directory_iterator()), 2);
}

// A stamp in the future of the clock is kept; one in its past leaves the
// clock's own stamp.
TEST_F(DosFileTest, AtomicReplacementStampsTheContentAtLeastAsAsked) {
  // Half a minute ahead of the clock, so the clock's own stamp cannot satisfy the request. The
  // stamp read back must equal it exactly, not just approximately.
  const FileTime later = std::chrono::system_clock::now() + std::chrono::seconds(30);
  const std::uint8_t bytes[] = {1};
  ASSERT_EQ(ReplaceFileAtomically("D:\\NODE1\\EXITINFO.BBS", bytes, {.modified_at_least = later}), DosError::kNone);
  {
    DosFile file;
    ASSERT_EQ(DosFile::OpenForReading("D:\\NODE1\\EXITINFO.BBS", file), DosError::kNone);
    FileTime stamp;
    ASSERT_EQ(file.ModifiedTime(stamp), DosError::kNone);
    EXPECT_EQ(stamp, later);
  }
  const FileTime before = std::chrono::system_clock::now();
  ASSERT_EQ(
      ReplaceFileAtomically("D:\\NODE1\\EXITINFO.BBS", bytes, {.modified_at_least = before - std::chrono::hours(1)}),
      DosError::kNone);
  DosFile file;
  ASSERT_EQ(DosFile::OpenForReading("D:\\NODE1\\EXITINFO.BBS", file), DosError::kNone);
  FileTime stamp;
  ASSERT_EQ(file.ModifiedTime(stamp), DosError::kNone);
  // The host may stamp files from a coarser clock that lags slightly behind system_clock, hence
  // the second of slack. The requested stamp, an hour back, would still fall far below this limit.
  EXPECT_GE(stamp, before - std::chrono::seconds(1));
}

// What a replacement killed midway leaves (its temporary file, in any case
// of the name) goes at the next clean-up; nothing else there does: not other
// names, not links or directories, not a replacement in progress (locked).
TEST_F(DosFileTest, StaleReplacementsAreRemovedAndNothingElse) {
  const fs::path node = root_ / "NODE1";
  // Both have the temporary form, a dot, the name, a dot and six letters or digits; the second
  // differs in the case of the name.
  const std::vector<std::string> stale = {".EXITINFO.BBS.Ab12Cd", ".exitinfo.bbs.zz99QQ"};
  // Each name but the last misses the form in one way: three characters at the end, a "!" among
  // them, another file's name, no leading dot, a longer name with five characters (the same total
  // length as a match), and seven characters. The last one fits and is kept only because of its
  // lock.
  const std::vector<std::string> kept = {".EXITINFO.BBS.abc",   ".EXITINFO.BBS.Ab12C!", ".TAGLIST.RA.Ab12Cd",
                                         "EXITINFO.BBS.Ab12Cd", ".EXITINFO.BBSX.Ab12C", ".EXITINFO.BBS.Ab12Cde",
                                         ".EXITINFO.BBS.Locked"};
  for (const std::string& name : stale) std::ofstream(node / name) << "half";
  for (const std::string& name : kept) std::ofstream(node / name) << "other";
  // The directory and the link below have matching names, so only their kind keeps them from being
  // removed.
  fs::create_directory(node / ".EXITINFO.BBS.Dir123");
  fs::create_symlink(node / "EXITINFO.BBS", node / ".EXITINFO.BBS.Lnk123");
  const int in_progress = ::open((node / ".EXITINFO.BBS.Locked").c_str(), O_RDONLY);
  ASSERT_GE(in_progress, 0);
  // A flock lock belongs to the open file description, not to the process. The clean-up opens the
  // file anew and meets the lock even though this same process holds it.
  ASSERT_EQ(flock(in_progress, LOCK_EX), 0);

  EXPECT_EQ(RemoveStaleReplacements("D:\\NODE1\\EXITINFO.BBS"), stale.size());
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(node / name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(node / name)) << name;
  EXPECT_TRUE(fs::is_directory(node / ".EXITINFO.BBS.Dir123"));
  EXPECT_TRUE(fs::is_symlink(node / ".EXITINFO.BBS.Lnk123"));
  EXPECT_EQ(ReadAll(node / "EXITINFO.BBS"), "old");
  ::close(in_progress);

  // A linked file's replacements are made, and cleaned, beside its target.
  fs::create_directories(root_ / "REAL");
  std::ofstream(root_ / "REAL" / "target.bbs") << "x";
  // The temporary file carries the target's name, not the link's, so the clean-up has to follow
  // LINKED.BBS before it knows which directory and name to look for.
  std::ofstream(root_ / "REAL" / ".target.bbs.Q1w2E3") << "half";
  fs::create_symlink(root_ / "REAL" / "target.bbs", node / "LINKED.BBS");
  EXPECT_EQ(RemoveStaleReplacements("D:\\NODE1\\LINKED.BBS"), 1u);
  EXPECT_FALSE(fs::exists(root_ / "REAL" / ".target.bbs.Q1w2E3"));
}

// A replacement killed at any moment leaves the old or the new content, and
// at most its temporary file, which the next clean-up removes. The kill
// falls on each of the replacement's system calls in turn, until one run
// is left to finish.
TEST_F(DosFileTest, AReplacementKilledMidwayIsCleanedUpAfter) {
  const fs::path node = root_ / "NODE1";
  // At 64 KiB the new content cannot be mistaken for the three old bytes, and a partly written
  // file would match neither string.
  const std::vector<std::uint8_t> content(64 * 1024, 'n');
  const std::string replaced(content.begin(), content.end());
  int left_behind = 0;
  bool finished = false;
  // The tree is not reset between rounds. Once a kill falls after the swap, later rounds start
  // from the new content and replace it with the same bytes.
  for (std::uint64_t call = 1; !finished; ++call) {
    SCOPED_TRACE("killed at system call " + std::to_string(call));
    const std::optional<testsupport::KilledChildEnd> end = testsupport::RunKilledAtSystemCall(
        [&] { IgnoreDosError(ReplaceFileAtomically("D:\\NODE1\\EXITINFO.BBS", content)); }, call);
    // No result on the first round means tracing is not permitted here. On a later round it is a
    // failure, since tracing worked before.
    if (!end && call == 1) GTEST_SKIP() << "this system does not let a test trace its child (ptrace)";
    ASSERT_TRUE(end.has_value());
    // Bounds the loop in case no run ever reaches its end.
    ASSERT_LT(call, 10000u) << "the replacement never finished";
    finished = *end == testsupport::KilledChildEnd::kFinished;
    const std::string now = ReadAll(node / "EXITINFO.BBS");
    EXPECT_TRUE(now == "old" || now == replaced) << now.size();
    // The host drops a killed child's lock with its descriptors, so its temporary file no longer
    // looks in use and can be removed.
    left_behind += static_cast<int>(RemoveStaleReplacements("D:\\NODE1\\EXITINFO.BBS"));
    for (const auto& entry : fs::directory_iterator(node)) {
      EXPECT_EQ(entry.path().filename(), "EXITINFO.BBS") << "left: " << entry.path();
    }
  }
  EXPECT_EQ(ReadAll(node / "EXITINFO.BBS"), replaced);
  // Guards the test itself: if no round left a temporary file, the clean-up was never put to work.
  EXPECT_GT(left_behind, 0) << "no kill fell between making the temporary file and the swap";
}

TEST_F(DosFileTest, CreateAndDelete) {
  DosFile file;
  ASSERT_EQ(DosFile::Create("D:\\NODE1\\NEW.TXT", file), DosError::kNone);
  const std::uint8_t bytes[] = {'h', 'i'};
  EXPECT_EQ(file.Write(bytes), DosError::kNone);
  // Closed explicitly, as a failure the host reports only at close would otherwise go unseen.
  EXPECT_EQ(file.Close(), DosError::kNone);
  EXPECT_TRUE(DosFileExists("D:\\NODE1\\new.txt"));
  EXPECT_EQ(DeleteDosFile("D:\\NODE1\\NEW.TXT"), DosError::kNone);
  EXPECT_FALSE(DosFileExists("D:\\NODE1\\NEW.TXT"));
  EXPECT_EQ(DeleteDosFile("D:\\NODE1\\NEW.TXT"), DosError::kFileNotFound);
}

// Two maps in one process: each operation given a map resolves its drive
// letters by that map alone, whatever the program's own map says.
TEST_F(DosFileTest, EachFileOperationResolvesByTheMapItIsGiven) {
  // The second tree has the same relative path with other content, so a lookup by the wrong map
  // shows up as "old" where "other" is expected.
  const fs::path other = root_ / "OTHER";
  fs::create_directories(other / "NODE1");
  std::ofstream(other / "NODE1" / "EXITINFO.BBS") << "other";
  DriveMap first;
  first.Map('D', root_.string());
  DriveMap second;
  second.Map('D', other.string());
  // Maps no letter at all. The program's own D: is mapped during this test, so kPathNotFound
  // proves that a given map does not fall back on it.
  const DriveMap none;

  std::string read;
  EXPECT_EQ(ReadWholeFile(first, "D:\\NODE1\\exitinfo.bbs", read), DosError::kNone);
  EXPECT_EQ(read, "old");
  EXPECT_EQ(ReadWholeFile(second, "D:\\NODE1\\exitinfo.bbs", read), DosError::kNone);
  EXPECT_EQ(read, "other");
  EXPECT_EQ(ReadWholeFile(none, "D:\\NODE1\\EXITINFO.BBS", read), DosError::kPathNotFound);
  DosFile file;
  EXPECT_EQ(DosFile::OpenForUpdate(none, "D:\\NODE1\\EXITINFO.BBS", file), DosError::kPathNotFound);
  EXPECT_EQ(HostFileSource(second).OpenForReading("D:\\NODE1\\EXITINFO.BBS", file), DosError::kNone);
  EXPECT_EQ(file.host_path(), (other / "NODE1" / "EXITINFO.BBS").string());

  const std::uint8_t bytes[] = {'n', 'e', 'w'};
  EXPECT_EQ(ReplaceFileAtomically(second, "D:\\NODE1\\EXITINFO.BBS", bytes), DosError::kNone);
  EXPECT_EQ(ReadAll(other / "NODE1" / "EXITINFO.BBS"), "new");
  EXPECT_EQ(ReadAll(root_ / "NODE1" / "EXITINFO.BBS"), "old");
  EXPECT_EQ(ReplaceFileAtomically(none, "D:\\NODE1\\EXITINFO.BBS", bytes), DosError::kPathNotFound);

  ASSERT_EQ(DosFile::Create(second, "D:\\NODE1\\NEW.TXT", file), DosError::kNone);
  EXPECT_EQ(file.Close(), DosError::kNone);
  EXPECT_TRUE(fs::exists(other / "NODE1" / "NEW.TXT"));
  EXPECT_TRUE(DosFileExists(second, "D:\\NODE1\\NEW.TXT"));
  // NEW.TXT was made under the second map only. The first map neither sees it nor deletes it,
  // though both call it D:\NODE1\NEW.TXT.
  EXPECT_FALSE(DosFileExists(first, "D:\\NODE1\\NEW.TXT"));
  EXPECT_EQ(DeleteDosFile(first, "D:\\NODE1\\NEW.TXT"), DosError::kFileNotFound);
  EXPECT_EQ(DeleteDosFile(second, "D:\\NODE1\\NEW.TXT"), DosError::kNone);
  EXPECT_FALSE(fs::exists(other / "NODE1" / "NEW.TXT"));
}

// A file in memory answers every read as the host file of its content does.
TEST_F(DosFileTest, AFileInMemoryReadsLikeTheHostFileOfItsContent) {
  const std::string content = "0123456789abcdef";
  std::ofstream(root_ / "NODE1" / "SAME.BIN", std::ios::binary) << content;
  // Each step's results, as text, for one file.
  const auto steps = [](DosFile& file) {
    std::string seen;
    std::uint8_t buffer[6] = {};
    std::size_t count = 0;
    // Adds one step as the error number, a colon and the bytes that came, so the first read of six
    // gives "0:012345 ".
    const auto note = [&](DosError error) {
      seen += std::to_string(static_cast<int>(error)) + ":" +
              std::string(reinterpret_cast<const char*>(buffer), count) + " ";
    };
    note(file.Read(buffer, count));
    // Only "cdef" is left from offset 12 of the 16 bytes, so this is a short read that succeeds.
    note(file.ReadAt(12, buffer, count));
    note(file.Read(buffer, count));  // on from the first read: ReadAt left the position alone
    note(file.ReadAt(40, buffer, count));
    // Seek and ReadExactly report no count. Zero keeps the buffer's old bytes out of their
    // entries, which then show the error alone.
    count = 0;
    note(file.Seek(14));
    // Two bytes remain after offset 14 and six are asked for, so both kinds of file must report
    // the same short-read failure.
    note(file.ReadExactly(buffer));
    std::string rest;
    EXPECT_EQ(file.Seek(3), DosError::kNone);
    // From position 3 and limited to 5 bytes this gives "34567", although 13 bytes remain.
    EXPECT_EQ(file.ReadToEnd(rest, 5), DosError::kNone);
    std::uint64_t size = 0;
    EXPECT_EQ(file.Size(size), DosError::kNone);
    return seen + rest + " " + std::to_string(size) + " " + std::to_string(file.size_when_opened().value_or(0));
  };
  DosFile host;
  ASSERT_EQ(DosFile::OpenForReading("D:\\NODE1\\SAME.BIN", host), DosError::kNone);
  // The file reads straight from the string's storage, so `content` has to stay alive and
  // unchanged as long as `memory` is used.
  DosFile memory = DosFile::InMemory(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()),
                                     "D:\\NODE1\\SAME.BIN");
  const std::string seen = steps(memory);
  EXPECT_EQ(seen, steps(host));
  // Pins the start to known text, so two files that agree on a wrong answer do not pass.
  EXPECT_EQ(seen.substr(0, 8), "0:012345");

  const std::uint8_t byte = 1;
  EXPECT_EQ(memory.Write(std::span(&byte, 1)), DosError::kAccessDenied);
  EXPECT_EQ(memory.Failure(DosError::kReadFault, FileOperation::kRead).path, "D:\\NODE1\\SAME.BIN");
  EXPECT_EQ(memory.Close(), DosError::kNone);
  EXPECT_FALSE(memory.is_open());
}

TEST(MemoryFilesTest, OpensItsFilesByTheirExactNamesOnly) {
  const std::string board = "records";
  MemoryFiles files;
  files.Add("C:\\RA\\FILES.RA", "old");
  // Adding a name again replaces its content: the read below must find "records", not "old".
  files.Add("C:\\RA\\FILES.RA", board);
  DosFile file;
  ASSERT_EQ(files.OpenForReading("C:\\RA\\FILES.RA", file), DosError::kNone);
  std::string read;
  ASSERT_EQ(file.ReadToEnd(read), DosError::kNone);
  EXPECT_EQ(read, board);
  // The object still holds the file opened above. A failed open must leave it closed and make
  // Failure name the path just asked for, not the earlier one.
  EXPECT_EQ(files.OpenForReading("C:\\RA\\files.ra", file), DosError::kFileNotFound);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(file.Failure(DosError::kFileNotFound, FileOperation::kOpen).path, "C:\\RA\\files.ra");
}

// The errno alone does not settle the result: EINVAL is a read fault for a read but a seek error
// for a seek, and EIO follows the direction of the transfer.
TEST(DosErrorFromErrno, MapsHostErrorsByOperation) {
  struct Case {
    int host_errno;
    FileOperation operation;
    DosError expected;
  };
  for (const Case& c :
       {Case{ENOENT, FileOperation::kOpen, DosError::kFileNotFound},
        Case{ENOTDIR, FileOperation::kOpen, DosError::kPathNotFound},
        Case{EACCES, FileOperation::kOpen, DosError::kAccessDenied},
        Case{EMFILE, FileOperation::kOpen, DosError::kTooManyOpenFiles},
        Case{EIO, FileOperation::kRead, DosError::kReadFault}, Case{EIO, FileOperation::kWrite, DosError::kWriteFault},
        Case{ENOSPC, FileOperation::kWrite, DosError::kWriteFault},
        Case{EINVAL, FileOperation::kRead, DosError::kReadFault},
        Case{EINVAL, FileOperation::kSeek, DosError::kSeekError}}) {
    EXPECT_EQ(DosErrorFromErrno(c.host_errno, c.operation), c.expected) << c.host_errno;
  }
}

// A failure names the file as the program named it, also when the open failed.
TEST(FileFailureTest, NamesTheOperationAndTheFile) {
  DosFile file;
  // The open fails on the missing directory, which gives the 3 in the text. The path comes from
  // the object, which keeps it although nothing was opened.
  const DosError error = DosFile::OpenForReading("/nonexistent/dir/FGROUPS.RA", file);
  EXPECT_EQ(DescribeFailure(file.Failure(error, FileOperation::kOpen)), "3 opening /nonexistent/dir/FGROUPS.RA");
  struct Case {
    FileFailure failure;
    const char* text;
  };
  // With a file the text is the number, the operation and the name as given. Without one there is
  // nothing to name, so the number is followed by the error in words.
  for (const Case& c :
       {Case{{DosError::kReadFault, FileOperation::kRead, "C:\\RA\\FGROUPS.RA"}, "100 reading C:\\RA\\FGROUPS.RA"},
        Case{{DosError::kSeekError, FileOperation::kSeek, "T.TXT"}, "156 seeking in T.TXT"},
        Case{{DosError::kWriteFault, FileOperation::kWrite, "X"}, "101 writing X"},
        Case{{DosError::kAccessDenied, FileOperation::kDelete, "-.-"}, "5 deleting -.-"},
        Case{FailureWithoutFile(DosError::kNotEnoughMemory), "8 Not enough memory"}}) {
    EXPECT_EQ(DescribeFailure(c.failure), c.text);
  }
}

}  // namespace
}  // namespace platform
