/*
 * Drives RunSetup from the opening screen to the save with scripted keys and checks the exit code,
 * the screens met on the way and the bytes written to disk. The fixture's Run builds a toolkit
 * over a shared screen and keyboard, while the configuration and help files live in a scratch
 * directory. A key script has to match the run exactly: one key for the opening screen, one more
 * if the missing-file message appears, then the menu's keys. The images in seen() follow that same
 * order. Cases that need process-wide limits or another user run in a forked child, which reports
 * through its exit status.
 */
#include "setup/setup_program.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "setup/setup_test_fixture.h"
#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"

namespace kelvcfg {
namespace {

namespace fs = std::filesystem;
using platform::scan::kDown;
using platform::scan::kEnd;
using platform::scan::kLeft;
using platform::scan::kRight;
using platform::scan::kUp;
using testing::ScriptedKeyboard;
using testing::TextAt;

// An array and not a pointer, so that sizeof minus 1 gives the length to read from the screen.
constexpr char kNoConfigMessage[] = "No configurationfile found, created a new one !";

// One run of the whole program in a scratch directory holding the real
// help file, with scripted keys and a recorded pause.
class SetupProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(KELVANE_SOURCE_DIR) / "shipped" / "KELVCFG.HLP", HelpPath());
    // Records the duration and returns at once, so no test waits on real time.
    hooks_.pause = [this](std::chrono::milliseconds duration) {
      pauses_.push_back(duration);
      // The line is on the screen when the pause starts.
      initializing_shown_ = TextAt(screen_.Save(), 1, 1, 26) == "Initializing Kelvane setup";
    };
  }

  fs::path ConfigPath() const { return dir_.path() / "KELVANE.CFG"; }
  std::string HelpPath() const { return (dir_.path() / "KELVCFG.HLP").string(); }

  // The toolkit is new for each call, but screen_ and keys_ belong to the fixture, so a test can
  // inspect them after the run.
  SetupOutcome Run(const std::string& ra = "c:\\ra") {
    ScreenToolkit ui(screen_, keys_, hooks_, HelpPath());
    SetupOptions options;
    options.ra = ra;
    options.config_file = ConfigPath().string();
    return RunSetup(ui, options);
  }

  // Reads the file back from disk, so comparisons cover what was really written and not only
  // outcome.config.
  testsupport::Bytes SavedFile() const { return testsupport::ReadHostFile(ConfigPath()); }

  testsupport::ScratchDir dir_{"kelvcfg-program"};
  platform::TextScreen screen_;
  // Built from screen_, which therefore has to be declared first.
  ScriptedKeyboard keys_{screen_};
  ToolkitHooks hooks_;
  std::vector<std::chrono::milliseconds> pauses_;
  bool initializing_shown_ = false;
};

TEST_F(SetupProgramTest, StartingAndLeavingAtOnceWritesTheDefaults) {
  keys_.Enter().Enter().Esc();
  const SetupOutcome outcome = Run("");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.error_message, "");

  // The opening help screen, the message for the missing file, the menu.
  const auto& seen = keys_.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(TextAt(seen[0].image, 4, 5, 36), "Welcome to the Kelvane setup program");
  EXPECT_EQ(TextAt(seen[1].image, 10, 10, sizeof kNoConfigMessage - 1), kNoConfigMessage);
  EXPECT_EQ(TextAt(seen[1].image, 1, 1, 26), "Initializing Kelvane setup");
  EXPECT_EQ(TextAt(seen[2].image, 5, 5, 50), "External utilities, directory settings and related");
  EXPECT_EQ(pauses_, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds{500}}));
  EXPECT_TRUE(initializing_shown_);

  testsupport::ConfigSpec expected;
  expected.file_base_dir = "\\FILEBASE\\";
  EXPECT_EQ(SavedFile(), testsupport::EncodeConfig(expected));
}

TEST_F(SetupProgramTest, AnEditingSessionIsSavedByteForByte) {
  keys_.Enter().Enter();  // opening screen, missing file
  // Commandline section: each string field.
  keys_.Enter();
  // End puts the cursor behind the default command, so the typed text is appended to it.
  keys_.Extended(kEnd).Type(" /x").Enter();
  // The field ends in a backslash before the edit and in "new" after it; the saved value expected
  // below has the closing backslash again.
  keys_.Extended(kEnd).Type("new").Enter();
  // Typed without End, at the start of the field; the expected value holds nothing after it.
  keys_.Type("chat.exe *c *n").Enter();
  // Esc in the fourth field, the language file, leaves that string as it was and returns to the
  // menu.
  keys_.Esc();
  // Colour section: the lightbar row, two colours, the last item by Left.
  keys_.Extended(kDown).Enter();
  // Counting the lightbar row as item 0, six Rights reach item 6 and one more item 7.
  keys_.Extended(kUp).Repeat(6, kRight).Extended(kDown).Extended(kRight).Extended(kUp);
  // Eight Lefts from item 7 go one step past item 0 and so wrap round to the last item.
  keys_.Repeat(8, kLeft).Extended(kUp).Esc();
  // Toggle section: 2.50.
  keys_.Extended(kDown).Enter().Enter().Esc();
  keys_.Esc();
  const SetupOutcome outcome = Run("c:\\ra");
  EXPECT_EQ(outcome.exit_code, 0);
  // A key left over would mean that some screen ended earlier than the script assumes.
  EXPECT_EQ(keys_.Left(), 0u);

  testsupport::ConfigSpec expected;
  expected.external_viewer = "C:\\ZVIEW\\ZVIEW @ /N*N /x";
  expected.file_base_dir = "C:\\RA\\FILEBASE\\new\\";
  expected.chat_command = "chat.exe *c *n";
  expected.lightbar_y = 23;
  expected.side_chars_color = 8;
  expected.status_back_color = 2;
  expected.user_input_color = 4;
  expected.ra_version = 1;
  EXPECT_EQ(SavedFile(), testsupport::EncodeConfig(expected));
}

TEST_F(SetupProgramTest, AnExistingFileIsLoadedOverTheDefaultsWithoutAMessage) {
  struct Case {
    std::size_t size;
  };
  // The saved record has 1058 bytes, so the sizes stand for an empty, a short, an exact and an
  // overlong file.
  for (const Case& c : {Case{0}, Case{600}, Case{1058}, Case{1100}}) {
    testsupport::Bytes file(c.size);
    // Neighbouring bytes differ by 7 modulo 256, so data loaded or saved at a shifted offset would
    // not compare equal.
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7 + 1);
    testsupport::WriteHostFile(ConfigPath(), file);
    // A fresh keyboard for each size, so that seen() counts the screens of this run alone.
    ScriptedKeyboard keys(screen_);
    keys.Enter().Esc();
    ScreenToolkit ui(screen_, keys, hooks_, HelpPath());
    SetupOptions options;
    options.config_file = ConfigPath().string();
    const SetupOutcome outcome = RunSetup(ui, options);
    EXPECT_EQ(outcome.exit_code, 0) << c.size;
    ASSERT_EQ(keys.seen().size(), 2u) << c.size;
    EXPECT_EQ(TextAt(keys.seen()[1].image, 5, 5, 8), "External") << c.size;

    testsupport::ConfigSpec defaults;
    defaults.file_base_dir = "\\FILEBASE\\";
    testsupport::Bytes expected = testsupport::EncodeConfig(defaults);
    // File bytes win as far as they go and defaults fill the rest: with 600 bytes, offsets 600 to
    // 1057 stay default; with 1100, the last 42 are dropped.
    for (std::size_t i = 0; i < std::min(c.size, expected.size()); ++i) expected[i] = file[i];
    EXPECT_EQ(SavedFile(), expected) << c.size;
  }
}

TEST_F(SetupProgramTest, AMissingHelpFileIsReportedAndTheProgramGoesOn) {
  fs::remove(HelpPath());
  // The first Enter now closes the message box that replaces the opening screen, so the number of
  // keys is unchanged.
  keys_.Enter().Enter().Esc();
  EXPECT_EQ(Run().exit_code, 0);
  ASSERT_EQ(keys_.seen().size(), 3u);
  EXPECT_EQ(TextAt(keys_.seen()[0].image, 10, 10, 35), "Helpfile is not found (KELVCFG.HLP)");
  EXPECT_EQ(TextAt(keys_.seen()[1].image, 10, 10, sizeof kNoConfigMessage - 1), kNoConfigMessage);
  EXPECT_EQ(SavedFile().size(), 1058u);
}

TEST_F(SetupProgramTest, WhenTheKeysRunOutTheProgramStillSaves) {
  // The third Enter opens the first section. The keys end in the middle of an edit, which then
  // reads Esc; the typed x is kept because EditField stores its text on Esc too.
  keys_.Enter().Enter().Enter().Extended(kEnd).Type("x");
  const SetupOutcome outcome = Run("c:\\ra");
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.config.ExternalViewer.Get(), "C:\\ZVIEW\\ZVIEW @ /N*Nx");
  EXPECT_EQ(SavedFile().size(), 1058u);
}

// A kelvcfg killed while it wrote KELVANE.CFG left its temporary file: the
// next start removes it, and nothing that only looks like it.
TEST_F(SetupProgramTest, TheStartRemovesAStaleTemporaryFileOfTheConfiguration) {
  const fs::path stale = dir_.path() / ".KELVANE.CFG.a1B2c3";
  // Each name misses the pattern in one way: a suffix of four characters instead of six, another
  // file's name, no leading dot.
  const std::vector<fs::path> kept = {dir_.path() / ".KELVANE.CFG.a1B2", dir_.path() / ".KELVCFG.HLP.a1B2c3",
                                      dir_.path() / "KELVANE.CFG.a1B2c3"};
  testsupport::WriteHostFile(stale, std::string_view("half a file"));
  for (const fs::path& path : kept) testsupport::WriteHostFile(path, std::string_view("keep"));
  keys_.Enter().Enter().Esc();
  EXPECT_EQ(Run().exit_code, 0);
  EXPECT_FALSE(fs::exists(stale));
  for (const fs::path& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
}

TEST(FileErrorMessage, GivesTheNumberTheNameAndTheFile) {
  EXPECT_EQ(FileErrorMessage(platform::DosError::kWriteFault, "writing", "KELVANE.CFG"),
            "Error 101 (Disk write error) while writing KELVANE.CFG");
}

// Runs `body` in a child process and gives its exit status.
template <typename Body>
int InChild(Body body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  // _exit skips destructors and exit handlers, so the child cannot delete the scratch directory
  // the parent still needs.
  if (child == 0) _exit(body());
  int status = 0;
  // A child ended by a signal has no exit status and counts as -1.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(SetupProgramTest, AWriteErrorAtExitStopsWithTheNumberAndKeepsTheOldFile) {
  const testsupport::Bytes old(1058, 0x11);
  testsupport::WriteHostFile(ConfigPath(), old);
  // Files of the child may not grow beyond 500 bytes: the save's write fails
  // half-way, as on a full disk.
  const int status = InChild([&] {
    // Going over the file size limit raises SIGXFSZ, which ends the process by default; ignored,
    // it lets the write fail with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    // Set in the child only, since an ordinary process cannot raise a lowered hard limit again.
    const rlimit limit{500, 500};
    setrlimit(RLIMIT_FSIZE, &limit);
    keys_.Enter().Esc();
    const SetupOutcome outcome = Run();
    return outcome.error_message == "Error 101 (Disk write error) while writing KELVANE.CFG" ? outcome.exit_code : 1;
  });
  EXPECT_EQ(status, 101);
  EXPECT_EQ(SavedFile(), old);
  // The two entries are the configuration and the help file, so the failed save left no temporary
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 2);
}

TEST_F(SetupProgramTest, AReadOnlyFileCountsAsMissingAndItsSaveFails) {
  const testsupport::Bytes old(1058, 0x22);
  testsupport::WriteHostFile(ConfigPath(), old);
  ASSERT_EQ(chmod(ConfigPath().c_str(), 0444), 0);
  // The other user may create files here, so the refusal has to come from the read-only file
  // itself, which SaveSetupConfig tries to open for update.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  // Must differ from the codes 2 to 4 of the failed checks and from the expected 5.
  constexpr int kNoOtherUser = 77;
  // A failed EXPECT in the child would not reach the parent, so each check returns its own number.
  // The group is changed before the user, because setgid needs the rights that setuid gives up.
  const int status = InChild([&] {
    // Root may write any file: run as an ordinary user.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return kNoOtherUser;
    keys_.Enter().Enter().Esc();
    const SetupOutcome outcome = Run();
    if (keys_.seen().size() != 3) return 2;
    if (TextAt(keys_.seen()[1].image, 10, 10, sizeof kNoConfigMessage - 1) != kNoConfigMessage) return 3;
    if (outcome.error_message != "Error 5 (File access denied) while writing KELVANE.CFG") return 4;
    return outcome.exit_code;
  });
  if (status == kNoOtherUser) GTEST_SKIP() << "cannot run as an ordinary user here";
  EXPECT_EQ(status, 5);
  chmod(ConfigPath().c_str(), 0644);
  EXPECT_EQ(SavedFile(), old);
}

}  // namespace
}  // namespace kelvcfg
