// End-to-end runs of the real door binary: a caller chooses a group and an
// area from the start modes and quits, and EXITINFO.BBS comes back with the
// choice in FileGroup and FileArea and every other byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::ScriptedCaller;

constexpr std::size_t kFileAreaOffset = 1196;
constexpr std::size_t kFileGroupOffset = 1199;

class AreaSelectionEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exit_info_.filler = testsupport::Filler::kPattern;
    exit_info_.file_area = 1;
    exit_info_.file_group = 1;
    board_.AddGroup(Group(1, "General files")).AddGroup(Group(2, "Games and fun"));
    board_.AddArea(Area(1, "Utilities", 1), {File("UTIL.ZIP")})
        .AddArea(Area(2, "Arcade games", 2), {File("PACMAN.ZIP")})
        .AddArea(Area(3, "Text adventures", 2), {File("ZORK.ZIP")})
        .AddArea(Area(4, "Editors", 1), {File("EDIT.ZIP")});
  }

  static testsupport::GroupSpec Group(std::uint16_t number, std::string name) {
    testsupport::GroupSpec group;
    group.number = number;
    group.name = std::move(name);
    return group;
  }
  static testsupport::AreaSpec Area(std::uint16_t number, std::string name, std::uint16_t group) {
    testsupport::AreaSpec area;
    area.number = number;
    area.name = std::move(name);
    area.group = group;
    return area;
  }
  static testsupport::FileSpec File(std::string name) {
    testsupport::FileSpec file;
    file.name = std::move(name);
    file.size = 12345;
    file.description = {"The file " + file.name};
    return file;
  }

  // The board, the door in C:\DOORS with its configuration and the language
  // file, and the door started with the caller's end of the socket.
  void Start(std::vector<std::string> args) {
    board_.SetExitInfo(exit_info_);
    const fs::path doors = scratch_.path() / "DOORS";
    board_.SetConfig(doors / "KELVANE.CFG", board_.MatchingConfig());
    board_.Write();
    std::string language = "; texts\r\n";
    for (int n = 1; n <= 15; ++n) language += "Text " + std::to_string(n) + "\r\n";
    testsupport::WriteHostFile(doors / "KELVANE.TXT", std::string_view(language));
    written_ = testsupport::EncodeExitInfo(exit_info_);

    testsupport::DoorProcessOptions options;
    options.program = testsupport::CopyProgram(fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane", doors).string();
    options.args = std::move(args);
    options.args.push_back("/H" + std::to_string(caller_.door_fd()));
    options.working_dir = doors.string();
    options.set_env = board_.Environment();
    options.set_env.emplace_back("KELVANE_CONSOLE", "none");
    options.keep_fd = caller_.door_fd();
    ASSERT_TRUE(door_.Start(options));
    caller_.CloseDoorEnd();
  }

  void Quit() {
    caller_.Send("q");
    EXPECT_EQ(door_.Wait(caller_), 0);
    EXPECT_TRUE(caller_.WaitForClose());
  }

  // What EXITINFO.BBS must hold now: the record as written, with the new
  // area and group.
  void ExpectExitInfo(std::uint16_t file_area, std::uint16_t file_group) {
    Bytes expected = written_;
    testsupport::PutU16(expected, kFileAreaOffset, file_area);
    testsupport::PutU16(expected, kFileGroupOffset, file_group);
    const Bytes back = testsupport::ReadHostFile(board_.SessionHostDir(0) / "EXITINFO.BBS");
    ASSERT_EQ(back.size(), expected.size());
    for (std::size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], expected[i]) << "offset " << i;
  }

  testsupport::ScratchDir scratch_{"area-selection-e2e"};
  testsupport::BoardBuilder board_{scratch_.path()};
  testsupport::ExitInfoSpec exit_info_;
  Bytes written_;
  ScriptedCaller caller_;
  testsupport::DoorProcess door_;
};

TEST_F(AreaSelectionEndToEndTest, AnAreaChosenAtStartIsTheCallersAreaAfterwards) {
  Start({"/AREA"});
  ASSERT_TRUE(caller_.WaitForScreenText("Editors"));
  EXPECT_FALSE(caller_.screen().Contains("Arcade games")) << "another group's area";
  caller_.Send(ScriptedCaller::Down());
  caller_.Send("\r");
  ASSERT_TRUE(caller_.WaitForScreenText("EDIT.ZIP"));
  Quit();
  ExpectExitInfo(4, 1);
}

TEST_F(AreaSelectionEndToEndTest, AGroupAndOneOfItsAreasChosenAtStart) {
  Start({"/GROUP"});
  ASSERT_TRUE(caller_.WaitForScreenText("Games and fun"));
  caller_.Send(ScriptedCaller::Down());
  caller_.Send("\r");
  ASSERT_TRUE(caller_.WaitForScreenText("Text adventures"));
  caller_.Send(ScriptedCaller::Down());
  caller_.Send("\r");
  ASSERT_TRUE(caller_.WaitForScreenText("ZORK.ZIP"));
  Quit();
  ExpectExitInfo(3, 2);
}

TEST_F(AreaSelectionEndToEndTest, AreaFromTheMenuThenEscKeepsTheAreaButTheGroupStays) {
  Start({"/LIST"});
  ASSERT_TRUE(caller_.WaitForScreenText("UTIL.ZIP"));
  caller_.Send("g");
  ASSERT_TRUE(caller_.WaitForScreenText("Games and fun"));
  caller_.Send(ScriptedCaller::Down());
  caller_.Send("\r");
  ASSERT_TRUE(caller_.WaitForScreenText("Arcade games"));
  // The Esc key alone: the door takes it once no further byte comes within
  // the escape delay, without waiting for another key.
  caller_.Send("\x1b");
  ASSERT_TRUE(caller_.WaitForScreenText("UTIL.ZIP"));
  Quit();
  ExpectExitInfo(1, 2);
}

}  // namespace
