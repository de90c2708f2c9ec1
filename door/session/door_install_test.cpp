// `cmake --install` of this build into a scratch door directory: what it
// lays out, plain and staged under DESTDIR, what a second install over a
// sysop's edits keeps, and the installed door run from there for a caller
// of a board, first as installed, then with the sysop's configuration to
// look inside a ZIP file made by zip, extracted by the installed PKUNZIP
// wrapper.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/config_file.h"
#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/tmux_server.h"

namespace {

namespace fs = std::filesystem;

// Every file the install lays out in a fresh door directory.
const std::set<std::string> kInstalled = {"kelvane",      "kelvcfg",       "wideview",          "KELVANE.TXT",
                                          "KELVANE.NFO",  "KELVCFG.HLP",   "KELVANE.CFG",       "archivers",
                                          "archivers/7Z", "archivers/ARJ", "archivers/PKUNZIP", "archivers/RAR"};

class DoorInstallTest : public ::testing::Test {
 protected:
  // Installs the build into `prefix` with RA set to `ra` (unset when
  // empty) and DESTDIR to `destdir` (unset when empty); the exit code of
  // cmake.
  int Install(const fs::path& prefix, const std::string& ra, const std::string& destdir = "") {
    testsupport::DoorProcessOptions options;
    options.program = KELVANE_CMAKE_COMMAND;
    options.args = {"--install", KELVANE_BINARY_DIR, "--prefix", prefix.string()};
    for (const auto& [name, value] : {std::pair{"RA", ra}, std::pair{"DESTDIR", destdir}}) {
      if (value.empty()) {
        options.unset_env.emplace_back(name);
      } else {
        options.set_env.emplace_back(name, value);
      }
    }
    testsupport::DoorProcess cmake;
    if (!cmake.Start(options)) return -1;
    const int code = cmake.Wait().value_or(-1);
    log_ = cmake.StandardOutput() + cmake.StandardError();
    return code;
  }
  int Install() { return Install(door_dir_, std::string(testsupport::BoardBuilder::kRaVariable)); }

  // Every file and directory below `dir`, relative to it.
  static std::string Text(const fs::path& path) {
    const testsupport::Bytes bytes = testsupport::ReadHostFile(path);
    return std::string(bytes.begin(), bytes.end());
  }
  static std::string Default(const std::string& name) { return Text(fs::path(KELVANE_SOURCE_DIR) / "shipped" / name); }
  // The configuration kelvcfg starts a new board from, with RA as given,
  // but with the door's own viewer.
  static testsupport::Bytes DefaultConfig(std::string_view ra) {
    kelvane::ConfigRecord record = kelvane::DefaultConfig(ra);
    record.ExternalViewer.Set("");
    const std::uint8_t* bytes = kelvane::RecordBytes(record);
    return testsupport::Bytes(bytes, bytes + kelvane::kConfigRecordSize);
  }

  // Starts the installed door for the caller of the board, the way the
  // BBS's door line does: in the door directory.
  void StartDoor(testsupport::DoorProcess& door, testsupport::ScriptedCaller& caller) {
    testsupport::DoorProcessOptions options;
    options.program = (door_dir_ / "kelvane").string();
    options.args = {"/LIST", "/H" + std::to_string(caller.door_fd())};
    options.working_dir = door_dir_.string();
    options.set_env = board_.Environment();
    options.set_env.emplace_back("KELVANE_CONSOLE", "none");
    options.set_env.emplace_back("KELVANE_TIME_SCALE", "100");  // no second of closing screen
    options.keep_fd = caller.door_fd();
    ASSERT_TRUE(door.Start(options));
    caller.CloseDoorEnd();
    ASSERT_TRUE(caller.WaitForScreenText("QUIT")) << caller.screen().ToString();
  }

  // The caller looks inside the ZIP file, extracted by the installed
  // PKUNZIP wrapper: VIEW on it, Enter on its entry, back to the listing,
  // Q out of it, back at VIEW (where the next Q quits the door).
  static void LookInsideTheZip(testsupport::ScriptedCaller& caller) {
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"v\r", "Orgsize"},
        {"\r", "A note from the installed door"},
        {"\r", "Orgsize"},
        {"q", "Notes"},
    };
    for (const auto& [keys, shows] : steps) {
      caller.Send(keys);
      ASSERT_TRUE(caller.WaitForScreenText(shows)) << shows << ":\n" << caller.screen().ToString();
    }
  }

  // A board with one area that holds a ZIP file made by zip.
  void WriteBoard() {
    const fs::path area_dir = board_.HostPath("C:\\FILES\\NEW");
    testsupport::WriteHostFile(area_dir / "NOTE.TXT", std::string_view("A note from the installed door\r\n"));
    ASSERT_EQ(
        testsupport::RunCommand({"sh", "-c", "cd '" + area_dir.string() + "' && zip -q NOTES.ZIP NOTE.TXT"}).status, 0);
    fs::remove(area_dir / "NOTE.TXT");
    testsupport::AreaSpec area;
    area.name = "New uploads";
    area.path = "C:\\FILES\\NEW\\";
    testsupport::FileSpec notes;
    notes.name = "NOTES.ZIP";
    notes.description = {"Notes"};
    board_.AddArea(area, {notes});
    board_.SetExitInfo(testsupport::ExitInfoSpec{});
    board_.Write();
  }

  testsupport::ScratchDir scratch_{"door-install"};
  fs::path door_dir_ = scratch_.path() / "doors" / "kelvane";
  testsupport::BoardBuilder board_{scratch_.path() / "board"};
  std::string log_;
};

TEST_F(DoorInstallTest, AFreshInstallRunsOnTheBoardAndASecondOneKeepsTheSysopsEdits) {
  ASSERT_NO_FATAL_FAILURE(WriteBoard());
  ASSERT_EQ(Install(), 0) << log_;
  EXPECT_EQ(testsupport::HostTree(door_dir_), kInstalled);
  for (const char* program : {"kelvane", "kelvcfg", "wideview"}) {
    EXPECT_NE(fs::status(door_dir_ / program).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }
  EXPECT_EQ(Text(door_dir_ / "KELVANE.TXT"), Default("KELVANE.TXT"));
  EXPECT_EQ(Text(door_dir_ / "KELVANE.NFO"), Default("KELVANE.NFO"));
  EXPECT_EQ(Text(door_dir_ / "KELVCFG.HLP"), Text(fs::path(KELVANE_SOURCE_DIR) / "shipped" / "KELVCFG.HLP"));
  EXPECT_EQ(testsupport::ReadHostFile(door_dir_ / "KELVANE.CFG"),
            DefaultConfig(testsupport::BoardBuilder::kRaVariable));

  // The door runs as installed, its file base found through RA as it was
  // at the install, and VIEW uses the door's own viewer.
  {
    testsupport::ScriptedCaller caller;
    testsupport::DoorProcess door;
    ASSERT_NO_FATAL_FAILURE(StartDoor(door, caller));
    EXPECT_TRUE(caller.WaitForScreenText("NOTES.ZIP")) << caller.screen().ToString();
    ASSERT_NO_FATAL_FAILURE(LookInsideTheZip(caller));
    caller.Send("q");
    EXPECT_EQ(door.Wait(caller), 0) << door.StandardError();
  }

  // The sysop tunes the configuration (another tag character) and edits
  // the language file and the help screen; an install over them keeps all
  // three and puts the defaults beside them.
  testsupport::ConfigSpec config_spec = board_.MatchingConfig();
  config_spec.external_viewer = "";
  config_spec.tag_char = '+';
  board_.SetConfig(door_dir_ / "KELVANE.CFG", config_spec);
  board_.Write();
  const testsupport::Bytes config = testsupport::ReadHostFile(door_dir_ / "KELVANE.CFG");
  ASSERT_NE(config, DefaultConfig(testsupport::BoardBuilder::kRaVariable));
  std::vector<std::pair<std::string, std::string>> edited;
  for (const char* name : {"KELVANE.TXT", "KELVANE.NFO"}) {
    edited.emplace_back(name, Default(name) + "; edited by the sysop\r\n");
    testsupport::WriteHostFile(door_dir_ / name, std::string_view(edited.back().second));
  }

  ASSERT_EQ(Install(), 0) << log_;
  EXPECT_EQ(testsupport::ReadHostFile(door_dir_ / "KELVANE.CFG"), config);
  EXPECT_EQ(testsupport::ReadHostFile(door_dir_ / "KELVANE.CFG.dist"),
            DefaultConfig(testsupport::BoardBuilder::kRaVariable));
  for (const auto& [name, text] : edited) {
    EXPECT_EQ(Text(door_dir_ / name), text) << name;
    EXPECT_EQ(Text(door_dir_ / (name + ".dist")), Default(name)) << name;
  }
  // The door's log of the run above is the sysop's too.
  std::set<std::string> expected = kInstalled;
  expected.insert({"KELVANE.CFG.dist", "KELVANE.TXT.dist", "KELVANE.NFO.dist", "KELVANE.LOG"});
  EXPECT_EQ(testsupport::HostTree(door_dir_), expected);

  // The door still runs, with the sysop's configuration.
  testsupport::ScriptedCaller caller;
  testsupport::DoorProcess door;
  ASSERT_NO_FATAL_FAILURE(StartDoor(door, caller));
  ASSERT_NO_FATAL_FAILURE(LookInsideTheZip(caller));
  caller.Send("q");
  EXPECT_EQ(door.Wait(caller), 0) << door.StandardError();
}

// A package build stages the door directory under DESTDIR: everything lands
// there once, below the prefix, and nothing in the prefix itself. Without
// RA the configuration's file base directory is kelvcfg's default for an
// unset RA. A second install over an unedited directory leaves no .dist.
TEST_F(DoorInstallTest, AStagedInstallLandsBelowDestdirOnly) {
  const fs::path stage = scratch_.path() / "stage";
  const fs::path staged = stage / door_dir_.relative_path();
  for (int install = 0; install < 2; ++install) {
    ASSERT_EQ(Install(door_dir_, "", stage.string()), 0) << log_;
    EXPECT_EQ(testsupport::HostTree(staged), kInstalled) << "install " << install;
  }
  EXPECT_FALSE(fs::exists(door_dir_));
  EXPECT_FALSE(fs::exists(stage / stage.relative_path()));
  EXPECT_EQ(Text(staged / "KELVANE.TXT"), Default("KELVANE.TXT"));
  EXPECT_EQ(Text(staged / "KELVANE.NFO"), Default("KELVANE.NFO"));
  EXPECT_EQ(testsupport::ReadHostFile(staged / "KELVANE.CFG"), DefaultConfig(""));
  EXPECT_NE(log_.find("Up-to-date: " + (staged / "KELVANE.CFG").string()), std::string::npos) << log_;
}

}  // namespace
