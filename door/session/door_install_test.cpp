// `cmake --install` of this build into a scratch door directory: what it
// lays out, what a second install over a sysop's edits keeps, and the
// installed door run from there for a caller of a board, who looks inside
// a ZIP file made by zip, extracted by the installed PKUNZIP wrapper.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/tmux_server.h"

namespace {

namespace fs = std::filesystem;

class DoorInstallTest : public ::testing::Test {
 protected:
  // Installs the build into the door directory; the exit code of cmake.
  int Install() {
    testsupport::DoorProcessOptions options;
    options.program = KELVANE_CMAKE_COMMAND;
    options.args = {"--install", KELVANE_BINARY_DIR, "--prefix", door_dir_.string()};
    testsupport::DoorProcess cmake;
    if (!cmake.Start(options)) return -1;
    const int code = cmake.Wait().value_or(-1);
    log_ = cmake.StandardOutput() + cmake.StandardError();
    return code;
  }

  // Every file and directory below the door directory, relative to it.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(door_dir_)) {
      names.insert(fs::relative(entry.path(), door_dir_).string());
    }
    return names;
  }

  static std::string Text(const fs::path& path) {
    const testsupport::Bytes bytes = testsupport::ReadHostFile(path);
    return std::string(bytes.begin(), bytes.end());
  }
  static std::string Default(const std::string& name) { return Text(fs::path(KELVANE_SOURCE_DIR) / "demo" / name); }

  testsupport::ScratchDir scratch_{"door-install"};
  fs::path door_dir_ = scratch_.path() / "doors" / "kelvane";
  std::string log_;
};

TEST_F(DoorInstallTest, LaysOutTheDoorDirectoryKeepsTheSysopsEditsAndTheDoorRunsFromThere) {
  ASSERT_EQ(Install(), 0) << log_;
  std::set<std::string> expected = {"kelvane", "kelvcfg", "wideview", "KELVANE.TXT", "KELVANE.NFO", "KELVCFG.HLP"};
  expected.insert({"archivers", "archivers/ARJ", "archivers/PKUNZIP", "archivers/RAR"});
  EXPECT_EQ(Listing(), expected);
  for (const char* program : {"kelvane", "kelvcfg", "wideview"}) {
    EXPECT_NE(fs::status(door_dir_ / program).permissions() & fs::perms::owner_exec, fs::perms::none) << program;
  }
  EXPECT_EQ(Text(door_dir_ / "KELVANE.TXT"), Default("KELVANE.TXT"));
  EXPECT_EQ(Text(door_dir_ / "KELVCFG.HLP"), Text(fs::path(KELVANE_SOURCE_DIR) / "setup" / "KELVCFG.HLP"));

  // The sysop edits the language file and writes the configuration for the
  // board; the help screen stays as installed.
  testsupport::BoardBuilder board(scratch_.path() / "board");
  const fs::path area_dir = board.HostPath("C:\\FILES\\NEW");
  testsupport::WriteHostFile(area_dir / "NOTE.TXT", std::string_view("A note from the installed door\r\n"));
  ASSERT_EQ(testsupport::RunCommand({"sh", "-c", "cd '" + area_dir.string() + "' && zip -q NOTES.ZIP NOTE.TXT"}).status,
            0);
  fs::remove(area_dir / "NOTE.TXT");
  testsupport::AreaSpec area;
  area.name = "New uploads";
  area.path = "C:\\FILES\\NEW\\";
  testsupport::FileSpec notes;
  notes.name = "NOTES.ZIP";
  notes.description = {"Notes"};
  board.AddArea(area, {notes});
  board.SetExitInfo(testsupport::ExitInfoSpec{});
  testsupport::ConfigSpec config_spec = board.MatchingConfig();
  config_spec.external_viewer = "";  // the door's own viewer
  board.SetConfig(door_dir_ / "KELVANE.CFG", config_spec);
  board.Write();
  const std::string edited = Default("KELVANE.TXT") + "; edited by the sysop\r\n";
  testsupport::WriteHostFile(door_dir_ / "KELVANE.TXT", std::string_view(edited));
  const testsupport::Bytes config = testsupport::ReadHostFile(door_dir_ / "KELVANE.CFG");

  ASSERT_EQ(Install(), 0) << log_;
  EXPECT_EQ(Text(door_dir_ / "KELVANE.TXT"), edited);
  EXPECT_EQ(Text(door_dir_ / "KELVANE.TXT.dist"), Default("KELVANE.TXT"));
  EXPECT_EQ(testsupport::ReadHostFile(door_dir_ / "KELVANE.CFG"), config);
  EXPECT_FALSE(fs::exists(door_dir_ / "KELVANE.NFO.dist"));
  EXPECT_FALSE(fs::exists(door_dir_ / "KELVANE.CFG.dist"));
  expected.insert({"KELVANE.CFG", "KELVANE.TXT.dist"});
  EXPECT_EQ(Listing(), expected);

  // The BBS's door line: the door directory as the working directory.
  testsupport::ScriptedCaller caller;
  testsupport::DoorProcessOptions options;
  options.program = (door_dir_ / "kelvane").string();
  options.args = {"/LIST", "/H" + std::to_string(caller.door_fd())};
  options.working_dir = door_dir_.string();
  options.set_env = board.Environment();
  options.set_env.emplace_back("KELVANE_CONSOLE", "none");
  options.keep_fd = caller.door_fd();
  testsupport::DoorProcess door;
  ASSERT_TRUE(door.Start(options));
  caller.CloseDoorEnd();
  ASSERT_TRUE(caller.WaitForScreenText("QUIT")) << caller.screen().ToString();
  // VIEW on the ZIP file, Enter on its entry, back to the listing, Q out
  // of it, and Q from VIEW quits.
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
  caller.Send("q");
  EXPECT_EQ(door.Wait(caller), 0) << door.StandardError();
}

}  // namespace
