// End-to-end runs of the real door binary for the three searches over a
// board of several areas, driven by the scripted caller: browse, tag a
// found file, NEXT!, END!, AGAIN, QUIT, then TAGLIST.RA and EXITINFO.BBS
// as the BBS finds them.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"

namespace {

namespace fs = std::filesystem;
using testsupport::AreaFilesOnDisk;
using testsupport::AreaSpec;
using testsupport::Bytes;
using testsupport::FileSpec;
using testsupport::ScriptedCaller;

constexpr char kLanguage[] =
    "; texts of the search runs\r\n"
    "Chat\r\nNo room\r\nNo areas\r\nNo groups\r\nNo help\r\nNo tags\r\nTag list\r\nViewer\r\n"
    "Keyword to look for:\r\n"
    "All areas scanned\r\n"
    "Nothing found\r\n"
    "Files since (date):\r\n"
    "Goodbye\r\n";

FileSpec File(std::string name, std::vector<std::string> lines, testsupport::DosDateTime date) {
  FileSpec file;
  file.name = std::move(name);
  file.description = std::move(lines);
  file.date = date;
  file.size = 40000;
  file.text_72 = "uploader";
  file.byte_71 = 3;
  file.word_168 = 77;
  return file;
}

AreaSpec Area(std::uint16_t number, std::string name, std::uint16_t list_security = 0) {
  AreaSpec area;
  area.number = number;
  area.stored_number = number;
  area.name = std::move(name);
  area.list_security = list_security;
  return area;
}

// One step of a run: send keys, then wait until a text is on the caller's
// screen (nothing to send or nothing to wait for when empty).
struct Step {
  std::string send;
  std::string wait_for;
};

class SearchEndToEndTest : public ::testing::Test {
 protected:
  // The board: the word "door" in areas 1 and 4, dated files across 2000,
  // an area above the caller's level, one without hits, one without texts.
  void WriteBoard(testsupport::Numbering numbering, std::uint8_t ra_version) {
    board_ = std::make_unique<testsupport::BoardBuilder>(scratch_.path(), numbering);
    unzip_ = File("UNZIP.ZIP", {"Unzip for the door", "second line"}, {2024, 2, 1, 10, 0, 0});
    door1_ = File("DOOR1.ZIP", {"First door"}, {2024, 5, 1, 10, 0, 0});
    board_->AddArea(Area(1, "Utilities"), {unzip_, File("PKZ.ZIP", {"Zip tools"}, {1996, 3, 5, 10, 0, 0})});
    board_->AddArea(Area(2, "Sysop only", 200), {File("DOORKIT.ZIP", {"A door kit"}, {2024, 3, 1, 10, 0, 0})});
    board_->AddArea(Area(3, "Games"), {File("GAME.ZIP", {"A game"}, {2023, 6, 1, 10, 0, 0})});
    board_->AddArea(Area(4, "Doors"),
                    {door1_, File("DOOR2.ZIP", {"Second DOOR", "two lines"}, {1997, 1, 1, 10, 0, 0})});
    board_->AddArea(Area(5, "No texts"), {File("LOST.ZIP", {"door"}, {2024, 1, 1, 10, 0, 0})},
                    AreaFilesOnDisk::kHeaderOnly);
    exit_info_.filler = testsupport::Filler::kPattern;
    exit_info_.last_call_date = "03-15-97";
    exit_info_.security_level = 100;
    exit_info_.download_limit = 2000;
    board_->SetExitInfo(exit_info_);
    testsupport::ConfigSpec config = board_->MatchingConfig();
    config.ra_version = ra_version;
    const fs::path doors = scratch_.path() / "DOORS";
    board_->SetConfig(doors / "KELVANE.CFG", config);
    board_->Write();
    testsupport::WriteHostFile(doors / "KELVANE.TXT", std::string_view(kLanguage));
    program_ = testsupport::CopyProgram(fs::path(KELVANE_BINARY_DIR) / "bin" / "kelvane", doors);
  }

  // Runs the door with `mode` on the caller's socket through the steps and
  // returns its exit code.
  int Play(const std::string& mode, const std::vector<Step>& steps) {
    testsupport::DoorProcessOptions options;
    options.program = program_.string();
    options.args = {mode, "/H" + std::to_string(caller_.door_fd())};
    options.working_dir = (scratch_.path() / "DOORS").string();
    options.set_env = board_->Environment();
    options.set_env.emplace_back("KELVANE_CONSOLE", "none");
    options.keep_fd = caller_.door_fd();
    EXPECT_TRUE(door_.Start(options));
    caller_.CloseDoorEnd();
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (!steps[i].send.empty()) caller_.Send(steps[i].send);
      if (!steps[i].wait_for.empty() && !caller_.WaitForScreenText(steps[i].wait_for)) {
        ADD_FAILURE() << "step " << i << ": \"" << steps[i].wait_for << "\" never shown; the screen:\n"
                      << caller_.screen().ToString();
        caller_.HangUp();
        break;
      }
    }
    return door_.Wait(caller_).value_or(-1);
  }

  // TAGLIST.RA holds the one file tagged, of area 1; EXITINFO.BBS came back
  // with every byte as the BBS wrote it.
  void ExpectTaggedAndWrittenBack(const FileSpec& file, std::uint16_t area, std::uint16_t record) {
    const Bytes tags = testsupport::ReadHostFile(board_->SessionHostDir(0) / "TAGLIST.RA");
    EXPECT_EQ(tags, testsupport::EncodeTagList({testsupport::TagSpecFor(file, area, record)}));
    EXPECT_EQ(testsupport::ReadHostFile(board_->SessionHostDir(0) / "EXITINFO.BBS"),
              testsupport::EncodeExitInfo(exit_info_));
  }

  testsupport::ScratchDir scratch_{"search-e2e"};
  std::unique_ptr<testsupport::BoardBuilder> board_;
  testsupport::ExitInfoSpec exit_info_;
  FileSpec unzip_;
  FileSpec door1_;
  fs::path program_;
  ScriptedCaller caller_;
  testsupport::DoorProcess door_;
};

// The lightbar of the browse and the final menu.
constexpr char kBrowseBar[] = "NEXT!";
constexpr char kFinalBar[] = "AGAIN";

TEST_F(SearchEndToEndTest, KeywordSearch) {
  WriteBoard(testsupport::Numbering::kStoredWord, 1);
  const int code = Play("/KEYWORD", {
                                        {"", "] minutes, keyword"},
                                        {"", "Keyword to look for:"},
                                        {"door\r", "UNZIP.ZIP"},
                                        {"", kBrowseBar},
                                        {"F", ""},
                                        {"\r", "UNZIP.ZIP   !"},  // tagged
                                        {"N", "DOOR1.ZIP"},
                                        {"E", kFinalBar},
                                        {"A", "Keyword to look for:"},
                                        {"", "DOOR"},  // offered again
                                        {"\r", kBrowseBar},
                                        {"N", "DOOR1.ZIP"},
                                        {"N", kFinalBar},  // after text 10
                                        {"Q", ""},
                                    });
  EXPECT_EQ(code, 0);
  ExpectTaggedAndWrittenBack(unzip_, 1, 1);
}

// 2.50 dates are kept month first: the last-call date is offered with its
// first two fields swapped. A date of 2024 keeps out the files before it.
TEST_F(SearchEndToEndTest, NewFilesSearch) {
  WriteBoard(testsupport::Numbering::kStoredWord, 1);
  const int code = Play("/NEWFILES", {
                                         {"", "] minutes, newfiles"},
                                         {"", "Files since (date):"},
                                         {"", "15-03-97"},
                                         {"01-01-24\r", "UNZIP.ZIP"},
                                         {"", kBrowseBar},
                                         {"F", ""},
                                         {"\r", "UNZIP.ZIP   !"},
                                         {"N", "DOOR1.ZIP"},
                                         {"E", kFinalBar},
                                         {"A", "Files since (date):"},
                                         {"", "15-03-97"},
                                         {"01-01-24\r", kBrowseBar},
                                         {"N", "DOOR1.ZIP"},
                                         {"N", kFinalBar},
                                         {"Q", ""},
                                     });
  EXPECT_EQ(code, 0);
  ExpectTaggedAndWrittenBack(unzip_, 1, 1);
}

// A 2.02 board, whose records also store their numbers: the date first,
// then the keyword; files must pass both.
TEST_F(SearchEndToEndTest, CombinedSearch) {
  WriteBoard(testsupport::Numbering::kRecordPosition, 0);
  const int code = Play("/COMBI", {
                                      {"", "] minutes, newfiles, keyword"},
                                      {"", "03-15-97"},  // offered unchanged
                                      {"01-01-24\r", "Keyword to look for:"},
                                      {"door\r", "UNZIP.ZIP"},
                                      {"", kBrowseBar},
                                      {"N", "DOOR1.ZIP"},
                                      {"F", ""},
                                      {"\r", "DOOR1.ZIP   !"},
                                      {"E", kFinalBar},
                                      {"A", "Files since (date):"},
                                      {"01-01-24\r", "Keyword to look for:"},
                                      {"\r", kBrowseBar},
                                      {"N", "DOOR1.ZIP"},
                                      {"N", kFinalBar},
                                      {"Q", ""},
                                  });
  EXPECT_EQ(code, 0);
  ExpectTaggedAndWrittenBack(door1_, 4, 1);
}

}  // namespace
