/*
 * Checks the defaults byte by byte at their file offsets, then loading and saving on real files in
 * a scratch directory. The fixture gives each test an empty directory and a path at which nothing
 * exists until the test writes it. Two tests fork a child, so that giving up root or limiting the
 * file size does not affect the test process; the child reports through its exit code and the
 * parent checks the result.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace kelvane {
namespace {

namespace fs = std::filesystem;

// The tests name their files by host path: no drive is mapped.
const platform::DriveMap kHostPaths;

// Comparing these copies covers every byte of two records, also those behind a string's length,
// which Get would not show.
std::vector<std::uint8_t> Bytes(const ConfigRecord& record) {
  return {RecordBytes(record), RecordBytes(record) + kConfigRecordSize};
}

// The byte at offset is the length and the characters start one behind it: 02h 'H' 'I' gives "HI".
// Nothing is checked here, so the length must not reach past the end of bytes.
std::string PascalAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return std::string(bytes.begin() + offset + 1, bytes.begin() + offset + 1 + bytes[offset]);
}

TEST(DefaultConfig, HoldsTheDefaultsAtTheirOffsets) {
  const std::vector<std::uint8_t> bytes = Bytes(DefaultConfig("c:\\ra"));
  EXPECT_EQ(PascalAt(bytes, 0), "C:\\ZVIEW\\ZVIEW @ /N*N");
  EXPECT_EQ(PascalAt(bytes, 256), "C:\\RA\\FILEBASE\\");
  EXPECT_EQ(PascalAt(bytes, 545), "");
  EXPECT_EQ(PascalAt(bytes, 801), "KELVANE.TXT");
  struct Word {
    std::size_t offset;
    std::uint16_t value;
  };
  // The six words lie side by side from 512 to 523, low byte first: 24 is stored as 18h 00h.
  for (const Word& w : {Word{512, 24}, Word{514, 1}, Word{516, 2}, Word{518, 3}, Word{520, 4}, Word{522, 23}}) {
    EXPECT_EQ(bytes[w.offset] | (bytes[w.offset + 1] << 8), w.value) << "offset " << w.offset;
  }
  // The one-byte fields from 524 to 544 in file order; the last of them is TagChar, a character
  // and not a colour.
  const std::uint8_t colours[] = {9, 1, 7, 15, 15, 1, 7, 0, 15, 7, 15, 1, 8, 11, 7, 14, 3, 11, 7, 3, '!'};
  for (std::size_t i = 0; i < std::size(colours); ++i) {
    EXPECT_EQ(bytes[524 + i], colours[i]) << "offset " << 524 + i;
  }
  // RaVersion, the last byte of the record, gets no default and stays zero.
  EXPECT_EQ(bytes[1057], 0);
  // Every byte outside the stated string lengths is zero.
  for (std::size_t i = 1 + bytes[0]; i < 256; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(DefaultConfig, BuildsTheFileBaseDirectoryFromRa) {
  struct Case {
    const char* ra;
    const char* expected;
  };
  // A backslash already there is not doubled, even with a space behind it, and the space is kept.
  // Forward slashes stay as they are and still get a backslash before FILEBASE.
  for (const Case& c :
       {Case{"", "\\FILEBASE\\"}, Case{"c:\\ra", "C:\\RA\\FILEBASE\\"}, Case{"c:\\ra\\", "C:\\RA\\FILEBASE\\"},
        Case{"c:\\ra\\ ", "C:\\RA\\ FILEBASE\\"}, Case{"/srv/bbs", "/SRV/BBS\\FILEBASE\\"}}) {
    EXPECT_EQ(DefaultConfig(c.ra).FileBaseDir.Get(), c.expected) << '"' << c.ra << '"';
  }
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; the removal below clears
    // what an aborted run with the same id left behind.
    dir_ = fs::temp_directory_path() / ("config_file_test_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "KELVANE.CFG").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  void WriteFile(const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::vector<std::uint8_t> ReadFile() {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(ConfigFileTest, LoadReadsAsFarAsTheFileGoes) {
  struct Case {
    std::size_t file_size;
  };
  // Nothing at all, only the first string's length byte, an end inside ChatCommand, exactly one
  // record, and more than a record.
  for (const Case& c : {Case{0}, Case{1}, Case{600}, Case{1058}, Case{1100}}) {
    std::vector<std::uint8_t> file(c.file_size);
    // Neighbouring bytes differ and the pattern repeats only after 256 bytes (1, 8, 15 and so on),
    // so a copy shifted by a few bytes would show.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7 + 1);
    WriteFile(file);
    for (ConfigAccess access : {ConfigAccess::kReadOnly, ConfigAccess::kReadWrite}) {
      ConfigRecord record = DefaultConfig("");
      const std::vector<std::uint8_t> before = Bytes(record);
      const ConfigLoadResult result = LoadConfig(kHostPaths, path_, record, access);
      EXPECT_EQ(result.outcome, ConfigLoadOutcome::kLoaded);
      const std::vector<std::uint8_t> after = Bytes(record);
      for (std::size_t i = 0; i < kConfigRecordSize; ++i) {
        ASSERT_EQ(after[i], i < c.file_size ? file[i] : before[i]) << "size " << c.file_size << " offset " << i;
      }
    }
  }
}

TEST_F(ConfigFileTest, AMissingFileIsReportedAndLeavesTheRecordAlone) {
  ConfigRecord record = DefaultConfig("");
  const ConfigLoadResult result =
      LoadConfig(kHostPaths, (dir_ / "OTHER.CFG").string(), record, ConfigAccess::kReadOnly);
  EXPECT_EQ(result.outcome, ConfigLoadOutcome::kNotOpened);
  EXPECT_EQ(result.error, platform::DosError::kFileNotFound);
  EXPECT_EQ(Bytes(record), Bytes(DefaultConfig("")));
}

TEST_F(ConfigFileTest, AReadOnlyFileLoadsForReadingButCountsAsMissingForUpdate) {
  WriteFile(std::vector<std::uint8_t>(kConfigRecordSize, 0x22));
  fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root may write any file: the loads run in a child that gives up root.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must leave through _exit. Returning would run the fixture's TearDown in the child
  // and delete the directory the parent still uses.
  if (child == 0) {
    // The group goes first: once the user is no longer root, the process may not change its group.
    if (::geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    ConfigRecord record;
    if (LoadConfig(kHostPaths, path_, record, ConfigAccess::kReadOnly).outcome != ConfigLoadOutcome::kLoaded) _exit(3);
    // RaVersion is the last byte, so finding the fill value there shows that the load reached the
    // end of the record.
    if (record.RaVersion != 0x22) _exit(4);
    if (LoadConfig(kHostPaths, path_, record, ConfigAccess::kReadWrite).outcome != ConfigLoadOutcome::kNotOpened)
      _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // An exit code means something only after a normal exit, so a child killed by a signal fails
  // here.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no other user to run as";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3/4: the read-only load failed; 5: the update load was not refused";
}

TEST_F(ConfigFileTest, SaveWritesExactly1058BytesOverALongerFile) {
  WriteFile(std::vector<std::uint8_t>(2000, 0xEE));
  ConfigRecord record = DefaultConfig("c:\\ra");
  // Bytes behind a string's length are carried through unchanged.
  record.ChatCommand.text[200] = 0x5A;
  ASSERT_EQ(SaveConfig(kHostPaths, path_, record), platform::DosError::kNone);
  // Comparing the whole content checks the length as well: any rest of the 2000 old bytes would
  // make the file longer than the record.
  EXPECT_EQ(ReadFile(), Bytes(record));
  // The configuration file is the directory's only entry, so the save left no temporary file
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  ConfigRecord reloaded;
  ASSERT_EQ(LoadConfig(kHostPaths, path_, reloaded, ConfigAccess::kReadOnly).outcome, ConfigLoadOutcome::kLoaded);
  EXPECT_EQ(Bytes(reloaded), Bytes(record));
}

TEST_F(ConfigFileTest, AWriteErrorDuringSaveLeavesTheOldFileIntact) {
  const std::vector<std::uint8_t> old(1058, 0x11);
  WriteFile(old);
  // A child process whose files may not grow beyond 500 bytes: the save's
  // write fails half-way, as on a full disk.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends a process that writes past its limit. Ignored, it lets the write
    // fail with an error, which SaveConfig must return as kWriteFault.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{500, 500};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(SaveConfig(kHostPaths, path_, DefaultConfig("")) == platform::DosError::kWriteFault ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(), old);
  // The half-written data must not stay behind as a second file either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kelvane
