// The real door on a copy of the demo board, node 1, driven by a scripted
// caller over a socket: VIEW on the README, on DEMO.ZIP with a text
// extracted from it and read, on DEMO.ARJ, on DEMO.LZH (listed only) and on
// MISSING.ZIP, each doing what its description says. After every step the
// caller's screen (as an ANSI terminal shows the bytes) and the sysop's
// (the door's local screen, as a watcher of the node sees it) are the same
// on rows 1 to 24, characters and colours. And a hang-up in the middle of a
// view leaves nothing of it behind.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "door/lister/testing/lister_fixture.h"
#include "platform/testing/screen_watcher.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ScriptedCaller;

const fs::path kDemoBoard = fs::path(KELVANE_BINARY_DIR) / "demo";
const fs::path kBin = fs::path(KELVANE_BINARY_DIR) / "bin";
// The area status bar of the list screen, which writes the area name last
// (the README's text names the area too, but not so).
const std::string kListScreen = "New uploads" + std::string(15, ' ') + "[";

class ViewerEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"FILES/NEWUP/DEMO.ZIP", "FILES/NEWUP/DEMO.ARJ", "FILES/NEWUP/DEMO.LZH"}) {
      if (!fs::exists(kDemoBoard / name)) GTEST_SKIP() << "the demo board has no " << name;
    }
    fs::copy(kDemoBoard, board_, fs::copy_options::recursive);
    const fs::path doors = scratch_.path() / "DOORS";
    program_ = testsupport::CopyProgram(kBin / "kelvane", doors);
    for (const char* file : {"KELVANE.CFG", "KELVANE.NFO"}) fs::copy_file(kBin / file, doors / file);
    // Texts without idle tips: a tip on the message line would come and go
    // between the steps as the machine's speed has it.
    testsupport::WriteHostFile(doors / "KELVANE.TXT", kelvane::testing::kListerTexts);
    for (const char* wrapper : {"ARJ", "PKUNZIP", "RAR"}) {
      testsupport::CopyProgram(kBin / "archivers" / wrapper, doors / "archivers");
    }
  }

  void Start(std::string mode = "/LIST", std::string_view first_screen = "QUIT") {
    testsupport::DoorProcessOptions options;
    options.program = program_.string();
    options.args = {"/M1", std::move(mode), "/H" + std::to_string(caller_.door_fd())};
    options.working_dir = program_.parent_path().string();
    options.set_env = {
        {"KELVANE_DRIVE_C", board_.string()}, {"RA", "C:\\RA"}, {"TEMP", "C:\\TEMP"}, {"KELVANE_CONSOLE", "none"}};
    options.keep_fd = caller_.door_fd();
    ASSERT_TRUE(door_.Start(options));
    caller_.CloseDoorEnd();
    ASSERT_TRUE(caller_.WaitForScreenText(first_screen));
    watcher_ = std::make_unique<platform::testing::ScreenWatcher>((Session() / "kelvane.sock").string());
    ASSERT_TRUE(watcher_->ok());
  }

  fs::path Session() const { return board_ / "RA" / "NODE1"; }

  // Sends keys and waits until the sysop's screen shows `text` and the
  // caller's screen shows the same. The sysop's screen reaches a watcher each
  // time the door waits (for a key, or in a pause), so it is then a whole
  // screen, never one half drawn; the caller's has caught up with it when
  // the two agree.
  // With `changed`, only a screen served after the keys counts.
  void Step(std::string_view keys, std::string_view text, bool changed = false) {
    watcher_->ReadAvailable();
    const std::size_t served = watcher_->types().size();
    if (!keys.empty()) caller_.Send(keys);
    ::testing::AssertionResult same = ::testing::AssertionFailure();
    bool shown = false;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kGuardMs);
    for (;;) {
      caller_.Poll();
      watcher_->ReadAvailable();
      shown = SysopScreenShows(text) && (!changed || watcher_->types().size() > served);
      same = kelvane::testing::ScreensAgree(watcher_->screen(), caller_.screen());
      if ((shown && same) || !MoreBytesCome(guard)) break;
    }
    EXPECT_TRUE(shown) << "after " << keys << ": \"" << text << "\" never shown; the caller sees:\n"
                       << caller_.screen().ToString();
    EXPECT_TRUE(same) << "after " << keys << " (" << text << ")";
  }

  // Waits until the door sends the caller or the watcher more bytes; false
  // when neither can get any more, or at the guard time (a hang guard only).
  bool MoreBytesCome(std::chrono::steady_clock::time_point guard) {
    if (caller_.closed_by_door() || watcher_->closed()) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(guard - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{caller_.caller_fd(), POLLIN, 0}, {watcher_->fd(), POLLIN, 0}};
    return ::poll(fds, 2, static_cast<int>(left.count())) > 0;
  }

  bool SysopScreenShows(std::string_view text) {
    for (int row = 1; row <= 24; ++row) {
      if (watcher_->screen().RowText(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The row of the caller's screen that shows `text`, 0 when none does.
  int RowOf(std::string_view text) {
    for (int row = 1; row <= 24; ++row) {
      if (caller_.screen().Row(row).find(text) != std::string::npos) return row;
    }
    return 0;
  }

  // The Down keys that move the highlight from the entry on row `from` to
  // the one on the row showing `text`: one for each entry row between (a
  // row with a name in column 3; description rows are passed over).
  std::string DownTo(int from, std::string_view text) {
    std::string keys;
    for (int row = from + 1; row <= RowOf(text); ++row) {
      if (caller_.screen().At(3, row).ch != ' ') keys += ScriptedCaller::Down();
    }
    return keys;
  }

  // Reads a text to its end: Enter at every page, until "-ENTER-".
  void ReadToTheEnd() {
    Step("", "-ENTER");
    for (int page = 0; page < 100 && SysopScreenShows("-ENTER:ESC-"); ++page) Step("\r", "-ENTER", true);
    Step("", "-ENTER-");
  }

  bool LeftOver() {
    for (const char* name : {"EXTRACT.LST", "extract.lst", "1.KVL", "1.kvl"}) {
      if (fs::exists(Session() / name)) return true;
    }
    return fs::exists(board_ / "TEMP" / "KVL1") || fs::exists(board_ / "TEMP" / "kvl1");
  }

  testsupport::ScratchDir scratch_{"viewer-e2e"};
  fs::path board_ = scratch_.path() / "demo";
  fs::path program_;
  ScriptedCaller caller_;
  testsupport::DoorProcess door_;
  std::unique_ptr<platform::testing::ScreenWatcher> watcher_;
};

TEST_F(ViewerEndToEndTest, TheDemoFilesDoWhatTheirDescriptionsSay) {
  Start();
  Step("", "QUIT");
  ASSERT_EQ(RowOf("README.TXT"), 4);

  // README.TXT: "Press V, then Enter on this file."
  Step("v\r", "Viewing file: ...\\README.TXT");
  EXPECT_NE(caller_.screen().TrimmedRow(3).find("Welcome to the Kelvane demo board"), std::string::npos);
  ReadToTheEnd();
  Step("\r", kListScreen);
  EXPECT_EQ(RowOf("README.TXT"), 4);

  // DEMO.ZIP: "VIEW lists its entries; Enter on one shows it."
  Step(DownTo(4, "DEMO.ZIP") + "\r", "View: DEMO.ZIP");
  EXPECT_NE(RowOf("ORDER.TXT"), 0) << "the file in a subdirectory";
  EXPECT_NE(caller_.screen().Row(RowOf("ORDER.TXT")).find("Orgsize 83"), std::string::npos);
  const std::string listing = caller_.screen().ToString();
  Step(DownTo(4, "ORDER.TXT") + "\r", "Viewing file: ...\\ORDER.TXT");
  EXPECT_TRUE(fs::exists(Session() / "1.KVL") || fs::exists(Session() / "1.kvl"));
  Step("\r", "View: DEMO.ZIP");
  EXPECT_EQ(caller_.screen().ToString(), listing) << "the listing exactly as it was";
  Step("q", kListScreen);

  // DEMO.ARJ: "Same files, other packer."
  Step(DownTo(RowOf("DEMO.ZIP"), "DEMO.ARJ") + "\r", "View: DEMO.ARJ");
  Step(DownTo(4, "WHATSNEW.TXT") + "\r", "Viewing file: ...\\WHATSNEW.TXT");
  ReadToTheEnd();
  Step("\r", "View: DEMO.ARJ");
  Step("q", kListScreen);

  // DEMO.LZH: listed; Enter extracts nothing.
  Step(DownTo(RowOf("DEMO.ARJ"), "DEMO.LZH") + "\r", "View: DEMO.LZH");
  const std::string lha = caller_.screen().ToString();
  Step("\r", "View: DEMO.LZH");
  EXPECT_EQ(caller_.screen().ToString(), lha);
  Step("q", kListScreen);

  // MISSING.ZIP: "VIEW tells you it is not found."
  Step(DownTo(RowOf("DEMO.LZH"), "MISSING.ZIP") + "\r", "File not found ?!?");
  Step("", kListScreen);
  EXPECT_EQ(caller_.screen().Row(RowOf("MISSING.ZIP")).substr(0, 3), "  M");

  caller_.Send("q");
  EXPECT_EQ(door_.Wait(caller_), 0);
  EXPECT_FALSE(LeftOver());
}

TEST_F(ViewerEndToEndTest, ViewWorksTheSameInASearchsMenu) {
  Start("/KEYWORD", "Keyword?");
  Step("DEMO\r", "END!");
  ASSERT_EQ(RowOf("README.TXT"), 4);
  // Rows 1 to 23: the lightbar below has VIEW selected from here on.
  const auto rows = [this] {
    std::string text;
    for (int row = 1; row <= 23; ++row) text += caller_.screen().TrimmedRow(row) + "\n";
    return text;
  };
  const std::string browse = rows();
  EXPECT_NE(browse.find(", keyword"), std::string::npos);
  Step("v\r", "Viewing file: ...\\README.TXT");
  ReadToTheEnd();
  Step("\r", "END!");
  EXPECT_EQ(rows(), browse) << "the search's list screen, keyword marks and all";
  EXPECT_NE(caller_.screen().Row(24).find("\xDEVIEW\xDD"), std::string::npos);
  caller_.Send(std::string(ScriptedCaller::Left()) + "e");
  ASSERT_TRUE(caller_.WaitForScreenText("AGAIN"));
  caller_.Send("q");
  EXPECT_EQ(door_.Wait(caller_), 0);
}

TEST_F(ViewerEndToEndTest, AHangUpInsideAViewLeavesNothingBehind) {
  Start();
  Step("v" + std::string(ScriptedCaller::Down()) + "\r", "View: DEMO.ZIP");
  Step(DownTo(4, "FILE_ID.DIZ") + "\r", "Viewing file: ...\\FILE_ID.DIZ");
  ASSERT_TRUE(LeftOver());
  caller_.HangUp();
  EXPECT_EQ(door_.Wait(caller_), 101);
  EXPECT_FALSE(LeftOver());
}

}  // namespace
