// The built kelvcfg program in a real terminal: a detached tmux session of
// 80x25 (testsupport/tmux_server.h) runs it in a scratch directory, keys go
// in with tmux send-keys, and the pane's text is read back with
// capture-pane.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"
#include "testsupport/tmux_server.h"

namespace {

namespace fs = std::filesystem;

class KelvcfgTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::TmuxServer::Available()) GTEST_SKIP() << "tmux is not installed (tools/deps.sh test installs it)";
  }

  std::string Pane() { return tmux_.Capture("kelvcfg"); }

  // Polls the pane until it shows `text`; the last pane seen otherwise.
  ::testing::AssertionResult ShowsSoon(const std::string& text) {
    std::string pane;
    if (tmux_.ShowsSoon("kelvcfg", text, &pane)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the pane never showed \"" << text << "\"; it showed:\n" << pane;
  }

  void SendKeys(std::vector<std::string> keys) { ASSERT_TRUE(tmux_.SendKeys("kelvcfg", std::move(keys))); }

  bool WaitForFile(const fs::path& path) {
    return testsupport::TmuxServer::Soon([&] { return fs::exists(path); });
  }

  testsupport::ScratchDir dir_{"kelvcfg-terminal"};
  testsupport::TmuxServer tmux_{dir_.path()};
};

TEST_F(KelvcfgTerminalTest, RunsFromTheOpeningScreenToTheSave) {
  const fs::path bin = fs::path(KELVANE_BINARY_DIR) / "bin";
  ASSERT_TRUE(fs::exists(bin / "kelvcfg")) << "build kelvcfg first";
  ASSERT_TRUE(fs::exists(bin / "KELVCFG.HLP")) << "the build copies KELVCFG.HLP beside kelvcfg";
  fs::copy_file(bin / "KELVCFG.HLP", dir_.path() / "KELVCFG.HLP");
  const fs::path exit_file = dir_.path() / "exit-code";

  // The code is written beside the file and renamed to it, so the file is
  // whole once it is there.
  const std::string command = "cd '" + dir_.path().string() + "' && RA='c:\\ra' '" + (bin / "kelvcfg").string() +
                              "'; echo $? > '" + exit_file.string() + ".part'; mv '" + exit_file.string() + ".part' '" +
                              exit_file.string() + "'; sleep 30";
  ASSERT_TRUE(tmux_.NewSession("kelvcfg", command));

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
  const testsupport::Bytes code_bytes = testsupport::ReadHostFile(exit_file);
  EXPECT_EQ(std::string(code_bytes.begin(), code_bytes.end()), "0\n") << Pane();

  const testsupport::Bytes saved = testsupport::ReadHostFile(dir_.path() / "KELVANE.CFG");
  ASSERT_EQ(saved.size(), 1058u);
  testsupport::ConfigSpec expected;
  expected.external_viewer = ":\\ZVIEW\\ZVIEW @ /N*N /x";
  expected.ra_version = 1;
  EXPECT_EQ(saved, testsupport::EncodeConfig(expected));
}

}  // namespace
