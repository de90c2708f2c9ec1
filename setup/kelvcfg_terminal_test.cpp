// The built kelvcfg program in a real terminal: a detached tmux session of
// 80x25 runs it in a scratch directory, keys go in with tmux send-keys, and
// the pane's text is read back with capture-pane. Each step polls the pane
// for the screen it expects, a bounded number of short times, so a slow
// machine (or a sanitizer build) only takes longer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"

namespace {

namespace fs = std::filesystem;

struct CommandResult {
  int status = -1;  // the exit status, -1 when it could not run or was killed
  std::string output;
};

// Runs a program (looked up in PATH) with its standard output captured.
CommandResult RunCommand(const std::vector<std::string>& argv) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    unsetenv("TMUX");  // also when the tests themselves run inside tmux
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  CommandResult result;
  char buffer[4096];
  ssize_t count;
  while ((count = read(pipe_fds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, count);
  close(pipe_fds[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

class KelvcfgTerminalTest : public ::testing::Test {
 protected:
  static constexpr int kTries = 300;
  static constexpr std::chrono::milliseconds kTryDelay{50};

  void SetUp() override {
    if (RunCommand({"tmux", "-V"}).status != 0)
      GTEST_SKIP() << "tmux is not installed (tools/deps.sh test installs it)";
  }
  void TearDown() override {
    if (started_) Tmux({"kill-server"});
  }

  CommandResult Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"tmux", "-S", socket_, "-f", "/dev/null"});
    return RunCommand(args);
  }

  std::string Pane() { return Tmux({"capture-pane", "-p", "-t", "kelvcfg"}).output; }

  // Polls the pane until it shows `text`; the last pane seen otherwise.
  ::testing::AssertionResult ShowsSoon(const std::string& text) {
    std::string pane;
    for (int i = 0; i < kTries; ++i) {
      pane = Pane();
      if (pane.find(text) != std::string::npos) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(kTryDelay);
    }
    return ::testing::AssertionFailure() << "the pane never showed \"" << text << "\"; it showed:\n" << pane;
  }

  void SendKeys(std::vector<std::string> keys) {
    keys.insert(keys.begin(), {"send-keys", "-t", "kelvcfg"});
    ASSERT_EQ(Tmux(keys).status, 0);
  }

  bool WaitForFile(const fs::path& path) {
    for (int i = 0; i < kTries; ++i) {
      if (fs::exists(path)) return true;
      std::this_thread::sleep_for(kTryDelay);
    }
    return false;
  }

  testsupport::ScratchDir dir_{"kelvcfg-terminal"};
  // A server of the test's own, whose socket goes with the scratch directory.
  std::string socket_ = (dir_.path() / "tmux.socket").string();
  bool started_ = false;
};

TEST_F(KelvcfgTerminalTest, RunsFromTheOpeningScreenToTheSave) {
  const fs::path bin = fs::path(KELVANE_BINARY_DIR) / "bin";
  ASSERT_TRUE(fs::exists(bin / "kelvcfg")) << "build kelvcfg first";
  ASSERT_TRUE(fs::exists(bin / "KELVCFG.HLP")) << "the build copies KELVCFG.HLP beside kelvcfg";
  fs::copy_file(bin / "KELVCFG.HLP", dir_.path() / "KELVCFG.HLP");
  const fs::path exit_file = dir_.path() / "exit-code";

  const std::string command = "cd '" + dir_.path().string() + "' && RA='c:\\ra' '" + (bin / "kelvcfg").string() +
                              "'; echo $? > '" + exit_file.string() + "'; sleep 30";
  ASSERT_EQ(Tmux({"new-session", "-d", "-x", "80", "-y", "25", "-s", "kelvcfg", command}).status, 0);
  started_ = true;

  ASSERT_TRUE(ShowsSoon("Welcome to the Kelvane setup program"));
  ASSERT_TRUE(ShowsSoon(" Press enter "));
  SendKeys({"Enter"});
  ASSERT_TRUE(ShowsSoon("No configurationfile found, created a new one !"));
  SendKeys({"Enter"});
  ASSERT_TRUE(ShowsSoon("Exit, leave the magnificent world of Solvander"));
  const std::string menu = Pane();
  EXPECT_NE(menu.find("External utilities, directory settings and related"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Lightbar, status colors and locations"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Toggles, what version of ra are you using"), std::string::npos) << menu;
  // The logo's half blocks come through as their Unicode forms.
  EXPECT_NE(menu.find("\u2588\u2588"), std::string::npos) << menu;

  // F1 and the arrows come from the terminal's own sequences.
  SendKeys({"F1"});
  ASSERT_TRUE(ShowsSoon("Up and Down choose an item"));
  SendKeys({"Enter"});
  ASSERT_TRUE(ShowsSoon("Exit, leave the magnificent world of Solvander"));
  // The editing keys in the commandline section's first two fields.
  SendKeys({"Enter"});
  ASSERT_TRUE(ShowsSoon(" Commandline section"));
  ASSERT_TRUE(ShowsSoon("C:\\ZVIEW\\ZVIEW @ /N*N"));
  SendKeys({"End"});
  SendKeys({"-l", " /q"});
  SendKeys({"Home", "DC", "Enter", "S-F2", "F2", "Up", "End", "BSpace"});
  SendKeys({"-l", "x"});
  ASSERT_TRUE(ShowsSoon(":\\ZVIEW\\ZVIEW @ /N*N /x"));
  SendKeys({"Escape"});
  ASSERT_TRUE(ShowsSoon("Exit, leave the magnificent world of Solvander"));

  SendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(ShowsSoon(" Toggle section"));
  ASSERT_TRUE(ShowsSoon("2.02"));
  SendKeys({"Enter"});
  ASSERT_TRUE(ShowsSoon("2.50"));
  SendKeys({"Escape"});
  ASSERT_TRUE(ShowsSoon("Exit, leave the magnificent world of Solvander"));
  SendKeys({"Escape"});

  ASSERT_TRUE(WaitForFile(exit_file));
  // The file appears before the shell has written the code into it.
  std::string exit_code;
  for (int i = 0; i < kTries && exit_code.empty(); ++i) {
    const testsupport::Bytes bytes = testsupport::ReadHostFile(exit_file);
    exit_code.assign(bytes.begin(), bytes.end());
    if (exit_code.empty()) std::this_thread::sleep_for(kTryDelay);
  }
  EXPECT_EQ(exit_code, "0\n") << Pane();

  const testsupport::Bytes saved = testsupport::ReadHostFile(dir_.path() / "KELVANE.CFG");
  ASSERT_EQ(saved.size(), 1058u);
  testsupport::ConfigSpec expected;
  expected.external_viewer = ":\\ZVIEW\\ZVIEW @ /N*N /X";
  expected.ra_version = 1;
  EXPECT_EQ(saved, testsupport::EncodeConfig(expected));
}

}  // namespace
