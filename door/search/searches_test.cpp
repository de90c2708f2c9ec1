// The search flow on a fake session over a fixture board: the caller's keys
// are typed each time the door waits for one, and what the door shows at
// that moment is noted down.
#include "door/search/searches.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "door/lister/lister_state.h"
#include "door/lister/lister_wiring.h"
#include "door/search/progress_bar.h"
#include "door/session/door_end.h"
#include "door/session/terminal_output.h"
#include "door/session/testing/fake_door.h"
#include "testsupport/board_builder.h"
#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"
#include "testsupport/program_drives.h"

namespace kelvane {
namespace {

using testsupport::AreaFilesOnDisk;
using testsupport::AreaSpec;
using testsupport::BoardBuilder;
using testsupport::FileSpec;

// Texts 10 and 11 are single marks, so that every animation of the message
// line sends them whole.
constexpr char kLanguage[] =
    "; test texts\r\n"
    "Chat\r\nNo room\r\nNo areas\r\nNo groups\r\nNo help\r\nNo tags\r\nTag list\r\nViewer\r\n"
    "Keyword to look for:\r\n"
    "\xAE\r\n"
    "\xAF\r\n"
    "Files since (date):\r\n"
    "Goodbye\r\n";
constexpr char kAllScannedMark = '\xAE';
constexpr char kNothingFoundMark = '\xAF';

FileSpec File(std::string name, std::vector<std::string> lines, testsupport::DosDateTime date = {1996, 3, 5}) {
  FileSpec file;
  file.name = std::move(name);
  file.description = std::move(lines);
  file.date = date;
  file.size = 2048;
  return file;
}

AreaSpec Area(std::uint16_t number, std::string name, std::uint16_t list_security = 0) {
  AreaSpec area;
  area.number = number;
  area.name = std::move(name);
  area.list_security = list_security;
  return area;
}

// What the door showed when it waited for a key.
struct Stop {
  std::string where;  // "prompt", or the label of the selected menu item
  std::string area;   // the current AreaRecord's name
  std::uint16_t number = 0;
  std::vector<std::string> files;  // the files of the listing
  bool all_scanned = false;        // text 10 shown since the stop before
  bool nothing_found = false;      // text 11 shown since the stop before
  std::string answer_row;          // the row the prompt's answer is edited on, trimmed
  std::size_t progress_cells = 0;  // shade cells on the area status bar
  std::vector<std::string> sends;  // what the door sent since the stop before, write by write
};

class SearchFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_.emplace('C', scratch_.path());
    record_ = ExitInfo::LocalDefaults();
    record_.SetSecurityLevel(100);
    record_.SetLastCallDate("15-03-97");
    record_.SetDownloadLimit(5000);
    config_.ra_version = 1;
  }
  void TearDown() override { drive_.reset(); }

  DoorSession& door() { return fake_->door; }

  // The board most tests use: two areas with the word "door", one the
  // caller may not list, one without hits and one without its texts.
  void StandardBoard() {
    board_.AddArea(Area(1, "Utilities"), {File("UNZIP.ZIP", {"Unzip for the door"}, {2024, 2, 1}),
                                          File("PKZ.ZIP", {"Zip tools"}, {1996, 3, 5})});
    board_.AddArea(Area(9, "Sysop only", 200), {File("DOORKIT.ZIP", {"A door kit"}, {2024, 3, 1})});
    board_.AddArea(Area(3, "Games"), {File("GAME.ZIP", {"A game"}, {2023, 6, 1})});
    board_.AddArea(Area(4, "Doors"), {File("DOOR1.ZIP", {"First door"}, {2024, 5, 1}),
                                      File("DOOR2.ZIP", {"Second DOOR", "two lines"}, {1997, 1, 1})});
    board_.AddArea(Area(5, "No texts"), {File("LOST.ZIP", {"door"})}, AreaFilesOnDisk::kHeaderOnly);
  }

  // Writes the board, starts a fresh session and the lister as the door
  // does, then types one entry of `keys` at each wait for a key.
  void Start(std::vector<std::string> keys) {
    board_.Write();
    fake_ = std::make_unique<testing::FakeDoor>();
    std::memcpy(RecordBytes(door().config), testsupport::EncodeConfig(config_).data(), testsupport::kConfigSize);
    door().paths.drives = platform::ProgramDrives();
    door().paths.SystemDir = "C:\\RA\\";
    door().paths.SessionDir = "C:\\RA\\";
    door().paths.ProgramDir = "C:\\DOORS\\";
    door().language.Parse(kLanguage);
    Searches(door()).CurrentYear = [] { return 2025; };
    fake_->StartSession(/*local=*/false, record_);
    keys_ = std::move(keys);
    next_key_ = 0;
    stops_.clear();
    const auto waiting = fake_->link.on_wait;
    fake_->link.on_wait = [this, waiting](int ms) {
      if (!fake_->link.HasInput() && next_key_ < keys_.size()) {
        stops_.push_back(Snapshot());
        fake_->link.Type(keys_[next_key_++]);
        return;
      }
      waiting(ms);
    };
    door().current_area = door().exit_info.FileArea();
    ListerStart(door());
    BindListerActions(door());
    fake_->link.ClearSent();
  }

  void RemoveFilesRa() { std::filesystem::remove(scratch_.path() / "RA" / "FILES.RA"); }

  // Runs a search; the exit code when it ended the door.
  std::optional<int> Run(SearchKind kind) {
    try {
      RunSearch(door(), kind);
    } catch (const DoorEnd& end) {
      error_text_ = end.error_text;
      return end.code;
    }
    EXPECT_EQ(next_key_, keys_.size()) << "keys left over";
    return std::nullopt;
  }

  Stop Snapshot() {
    ListerState& lister = Lister(door());
    Stop stop;
    const int lightbar = door().config.LightbarY.Get();
    if (door().screen.CursorRow() == lightbar) {
      stop.where = std::string(lister.Item(lister.CurrentItem).Label());
    } else if (door().screen.CursorRow() == 6 || door().screen.CursorRow() == 8) {
      stop.where = "prompt";
      std::string row = door().screen.RowText(door().screen.CursorRow());
      row.erase(row.find_last_not_of(' ') + 1);
      stop.answer_row = row.substr(std::min<std::size_t>(2, row.size()));
    } else {
      stop.where = "row " + std::to_string(door().screen.CursorRow());
    }
    stop.area = lister.Area.AreaName();
    stop.number = door().current_area;
    const AreaListing& listing = ListingOf(door());
    for (std::uint16_t n = 1; n <= listing.LineCount(); ++n) {
      if (listing.Line(n).FirstLine) stop.files.push_back(listing.HeaderOf(listing.Line(n)).FileName());
    }
    const std::string sent = fake_->link.Sent();
    stop.sends = fake_->link.sends();
    stop.all_scanned = sent.find(kAllScannedMark) != std::string::npos;
    stop.nothing_found = sent.find(kNothingFoundMark) != std::string::npos;
    fake_->link.ClearSent();
    const std::string status = door().screen.RowText(door().config.AreaStatusY.Get()).substr(3, 25);
    stop.progress_cells = static_cast<std::size_t>(std::count(status.begin(), status.end(), '\xB0'));
    return stop;
  }

  std::string Row(int row) {
    std::string text = door().screen.RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  testsupport::ScratchDir scratch_{"search-flow-test"};
  std::optional<testsupport::ProgramDrive> drive_;  // C: mapped for the test
  testsupport::ConfigSpec config_;
  BoardBuilder board_{scratch_.path(), testsupport::Numbering::kStoredWord};
  ExitInfo record_;
  std::unique_ptr<testing::FakeDoor> fake_;
  std::vector<std::string> keys_;
  std::size_t next_key_ = 0;
  std::vector<Stop> stops_;
  std::string error_text_;
};

// The keyword scan stops at each area with hits in FILES.RA order, never at
// the area above the caller's level; text 10 follows the last record (an
// area without texts, not browsed); the final menu comes back to the last
// area with hits.
TEST_F(SearchFlowTest, KeywordSearchBrowsesTheAreasWithHitsAndComesBackToTheLast) {
  StandardBoard();
  Start({"door\r", "N", "N", "Q"});
  EXPECT_EQ(Run(SearchKind::kKeyword), std::nullopt);
  ASSERT_EQ(stops_.size(), 4u);
  EXPECT_EQ(stops_[0].where, "prompt");
  EXPECT_EQ(stops_[1].where, "MORE");
  EXPECT_EQ(stops_[1].area, "Utilities");
  EXPECT_EQ(stops_[1].files, std::vector<std::string>{"UNZIP.ZIP"});
  EXPECT_EQ(stops_[2].where, "MORE");
  EXPECT_EQ(stops_[2].area, "Doors");
  EXPECT_EQ(stops_[2].number, 4);
  EXPECT_EQ(stops_[2].files, (std::vector<std::string>{"DOOR1.ZIP", "DOOR2.ZIP"}));
  EXPECT_FALSE(stops_[2].all_scanned);
  EXPECT_EQ(stops_[3].where, "AGAIN");
  EXPECT_TRUE(stops_[3].all_scanned);
  EXPECT_FALSE(stops_[3].nothing_found);
  EXPECT_EQ(stops_[3].area, "Doors");
  EXPECT_EQ(stops_[3].number, 4);
  EXPECT_EQ(stops_[3].files, (std::vector<std::string>{"DOOR1.ZIP", "DOOR2.ZIP"}));
  EXPECT_EQ(Lister(door()).Filters.SearchKeyword, "DOOR") << "kept after the search";
}

// The page shows the found files and marks the keyword in the text.
TEST_F(SearchFlowTest, TheListingShowsTheHitsWithTheKeywordMarked) {
  StandardBoard();
  Start({"door\r", "E", "Q"});
  EXPECT_EQ(Run(SearchKind::kKeyword), std::nullopt);
  ASSERT_EQ(stops_.size(), 3u);
  EXPECT_EQ(Row(4), "  UNZIP.ZIP    2048    [000] Unzip for the DOOR");
  EXPECT_EQ(door().screen.CellAt(44, 4).attribute, config_.tagbar_fg + 16 * config_.tagbar_bg);
  EXPECT_EQ(Row(22), "  [end of area]");
}

// NEXT! on an area that is the last record of FILES.RA: the final menu
// follows without text 10.
TEST_F(SearchFlowTest, LeavingTheLastRecordWithNextShowsNoEndText) {
  board_.AddArea(Area(1, "Utilities"), {File("UNZIP.ZIP", {"Unzip for the door"})});
  board_.AddArea(Area(3, "Games"), {File("GAME.ZIP", {"A game"})});
  board_.AddArea(Area(4, "Doors"), {File("DOOR1.ZIP", {"First door"})});
  Start({"door\r", "N", "N", "Q"});
  EXPECT_EQ(Run(SearchKind::kKeyword), std::nullopt);
  ASSERT_EQ(stops_.size(), 4u);
  EXPECT_EQ(stops_[3].where, "AGAIN");
  EXPECT_FALSE(stops_[3].all_scanned);
  EXPECT_EQ(stops_[3].area, "Doors");
}

TEST_F(SearchFlowTest, EndStopsTheScanAtTheAreaOnScreen) {
  StandardBoard();
  Start({"door\r", "E", "Q"});
  EXPECT_EQ(Run(SearchKind::kKeyword), std::nullopt);
  ASSERT_EQ(stops_.size(), 3u);
  EXPECT_EQ(stops_[2].where, "AGAIN");
  EXPECT_FALSE(stops_[2].all_scanned);
  EXPECT_EQ(stops_[2].area, "Utilities");
  EXPECT_EQ(stops_[2].files, std::vector<std::string>{"UNZIP.ZIP"});
}

// No hits anywhere: texts 10 and 11, an empty listing without an area name,
// the progress bar left on the status bar. AGAIN offers the keyword again
// and the bar goes on where it stood: 5 records read, 4 areas loaded (the
// sysop's area is not), so 9 steps a pass.
TEST_F(SearchFlowTest, NoHitsAtAllAndAgainKeepsTheKeywordAndTheBar) {
  StandardBoard();
  Start({"nowhere\r", "A", "\r", "Q"});
  EXPECT_EQ(Run(SearchKind::kKeyword), std::nullopt);
  ASSERT_EQ(stops_.size(), 4u);
  EXPECT_EQ(stops_[1].where, "AGAIN");
  EXPECT_TRUE(stops_[1].all_scanned);
  EXPECT_TRUE(stops_[1].nothing_found);
  EXPECT_EQ(stops_[1].area, "");
  EXPECT_TRUE(stops_[1].files.empty());
  EXPECT_EQ(stops_[1].progress_cells, 9u);
  EXPECT_EQ(stops_[2].where, "prompt");
  EXPECT_EQ(stops_[2].answer_row, "NOWHERE");
  EXPECT_EQ(stops_[3].where, "AGAIN");
  EXPECT_TRUE(stops_[3].nothing_found);
  EXPECT_EQ(stops_[3].progress_cells, 18u);
}

// The bar moves at each of the 5 records and each of the 4 areas loaded (the
// sysop's area is passed over); the caller gets exactly the bytes of those 9
// drawings, in one write an area.
TEST_F(SearchFlowTest, TheProgressBarIsOneWriteAnAreaOfTheSameBytes) {
  StandardBoard();
  Start({"nowhere\r", "Q"});
  EXPECT_EQ(Run(SearchKind::kKeyword), std::nullopt);
  ASSERT_EQ(stops_.size(), 2u);
  const std::string place =
      CursorSequence(kProgressBarColumn, static_cast<std::uint8_t>(door().config.AreaStatusY.Get()));
  const std::string colour = ColorSequence(door().config.StatusHighColor, door().config.StatusBackColor);
  std::string drawn;
  std::size_t writes = 0;
  // The bar's drawings, in the writes that carry them (a write may begin
  // with what the door drew before the scan, or end with what followed it).
  const std::string tick = colour + place;
  for (const std::string& send : stops_[1].sends) {
    if (send.find(tick) == std::string::npos) continue;
    ++writes;
    for (std::size_t at = send.find(tick); at != std::string::npos; at = send.find(tick, at + 1)) {
      drawn += send.substr(at, tick.size() + kProgressBarCells);
    }
  }
  ProgressBar bar;
  std::string ticks;
  for (int i = 0; i < 9; ++i) {
    ticks += colour + place + bar.Cells();
    bar.Advance();
  }
  EXPECT_EQ(writes, 4u);
  EXPECT_EQ(drawn, ticks);
}

// MORE on the last page moves the scan on (as NEXT!), and in the final
// menu starts the next pass (as AGAIN); an empty answer then ends it.
TEST_F(SearchFlowTest, MoreAtTheEndOfAnAreaMovesOn) {
  StandardBoard();
  Start({"door\r", "M", "E", "M", "\b\b\b\b\r"});
  EXPECT_EQ(Run(SearchKind::kKeyword), std::nullopt);
  ASSERT_EQ(stops_.size(), 5u);
  EXPECT_EQ(stops_[1].area, "Utilities");
  EXPECT_EQ(stops_[2].area, "Doors");
  EXPECT_EQ(stops_[3].where, "AGAIN");
  EXPECT_EQ(stops_[4].where, "prompt");
  EXPECT_EQ(stops_[4].answer_row, "DOOR");
  EXPECT_EQ(Lister(door()).Filters.SearchKeyword, "");
}

// The marks of the start frame, the prompt and the date offered.
TEST_F(SearchFlowTest, StartFramePromptsAndOfferedDates) {
  struct Case {
    SearchKind kind;
    std::uint8_t ra_version;
    const char* marks;
    const char* prompt;
    const char* offered;
  };
  const Case cases[] = {
      {SearchKind::kKeyword, 1, "] minutes, keyword", "Keyword to look for:", ""},
      {SearchKind::kNewFiles, 1, "] minutes, newfiles", "Files since (date):", "15-03-97"},
      {SearchKind::kNewFiles, 0, "] minutes, newfiles", "Files since (date):", "03-15-97"},
      {SearchKind::kNewFiles, 2, "] minutes, newfiles", "Files since (date):", "03-15-97"},
      {SearchKind::kCombined, 1, "] minutes, newfiles, keyword", "Files since (date):", "03-15-97"},
  };
  record_.SetLastCallDate("03-15-97");
  for (const Case& c : cases) {
    config_.ra_version = c.ra_version;
    Start({"\b\b\b\b\b\b\b\b\r"});
    EXPECT_EQ(Run(c.kind), std::nullopt);
    ASSERT_EQ(stops_.size(), 1u);
    EXPECT_EQ(stops_[0].where, "prompt");
    EXPECT_EQ(stops_[0].answer_row, c.offered) << int(c.kind) << " " << int{c.ra_version};
    EXPECT_NE(Row(2).find(c.marks), std::string::npos) << Row(2);
    EXPECT_EQ(Row(5), std::string("  ") + c.prompt);
    EXPECT_EQ(Lister(door()).Filters.SearchDate, 0);
  }
}

// A caller on a UTF-8 terminal types é at the keyword prompt: the search is
// for CP437 82h, as a CP437 caller's é is; the euro sign, a lone
// continuation byte, an overlong form and an emoji type nothing.
TEST_F(SearchFlowTest, AUtf8KeywordSearchesForItsCp437Characters) {
  struct Case {
    const char* name;
    bool utf8;
    std::string typed;
  };
  for (const Case& c : {Case{"CP437 caller", false, "caf\x82\r"},
                        Case{"UTF-8 caller", true, "caf\xC3\xA9\xE2\x82\xAC\xA9\xC0\xAF\xF0\x9F\x98\x80\r"}}) {
    board_.AddArea(Area(1, "Utilities"), {File("UNZIP.ZIP", {"Unzip for the door"}, {2024, 2, 1})});
    board_.AddArea(Area(3, "Bar"), {File("CAFE.ZIP", {"Caf\x82 menu"}, {2024, 2, 1}),
                                    File("CAFES.ZIP", {"Cafes without the accent"}, {2024, 2, 1})});
    Start({c.typed, "E", "Q"});
    door().switches.utf8 = c.utf8;
    EXPECT_EQ(Run(SearchKind::kKeyword), std::nullopt) << c.name;
    ASSERT_EQ(stops_.size(), 3u) << c.name;
    EXPECT_EQ(stops_[1].area, "Bar") << c.name;
    EXPECT_EQ(stops_[1].files, std::vector<std::string>{"CAFE.ZIP"}) << c.name;
    EXPECT_EQ(Lister(door()).Filters.SearchKeyword, UpperStr("caf\x82")) << c.name;
    board_ = BoardBuilder{scratch_.path(), testsupport::Numbering::kStoredWord};
  }
}

// A one-character keyword: the keyword search goes on to scan (and so ends
// the door here, where FILES.RA is missing), the combined search ends at
// once without opening FILES.RA.
TEST_F(SearchFlowTest, OneCharacterKeywords) {
  Start({"x\r"});
  RemoveFilesRa();
  EXPECT_EQ(Run(SearchKind::kKeyword), kExitFatalError);
  EXPECT_EQ(error_text_, "Unable to open FILES.RA");

  Start({"\r", "x\r"});
  RemoveFilesRa();
  EXPECT_EQ(Run(SearchKind::kCombined), std::nullopt);
  EXPECT_EQ(Lister(door()).Filters.SearchKeyword, "X");
}

TEST_F(SearchFlowTest, AHeaderFileMissingEndsTheDoorWithTheLoadersMessage) {
  board_.AddArea(Area(1, "Utilities"), {File("UNZIP.ZIP", {"door"})});
  board_.AddArea(Area(2, "Broken"), {File("B.ZIP", {"door"})}, AreaFilesOnDisk::kTextOnly);
  Start({"door\r", "N"});
  EXPECT_EQ(Run(SearchKind::kKeyword), kExitFatalError);
  EXPECT_EQ(error_text_, "Unable to open the HEADER file \"C:\\RA\\FILEBASE\\HDR\\FDB2.HDR\"");
}

// A date of this century keeps out the files before it; the combined
// search wants both the date and the keyword.
TEST_F(SearchFlowTest, NewFilesAndCombinedSearchesReadTheDateAcrossTheCentury) {
  StandardBoard();
  Start({"01-01-24\r", "N", "N", "Q"});
  EXPECT_EQ(Run(SearchKind::kNewFiles), std::nullopt);
  ASSERT_EQ(stops_.size(), 4u);
  EXPECT_EQ(stops_[1].files, std::vector<std::string>{"UNZIP.ZIP"});
  EXPECT_EQ(stops_[2].files, std::vector<std::string>{"DOOR1.ZIP"});
  EXPECT_EQ(Lister(door()).Filters.SearchDate, 1240101);

  // One-digit fields are misread: day 0, month 247, no year (2000), so
  // the files from 2003 on pass.
  Start({"1-3-96\r", "N", "N", "N", "Q"});
  EXPECT_EQ(Run(SearchKind::kNewFiles), std::nullopt);
  EXPECT_EQ(Lister(door()).Filters.SearchDate, 1024700);
  ASSERT_EQ(stops_.size(), 5u);
  EXPECT_EQ(stops_[1].files, std::vector<std::string>{"UNZIP.ZIP"});
  EXPECT_EQ(stops_[2].files, std::vector<std::string>{"GAME.ZIP"});
  EXPECT_EQ(stops_[3].files, std::vector<std::string>{"DOOR1.ZIP"});

  Start({"01-01-97\r", "door\r", "N", "N", "Q"});
  EXPECT_EQ(Run(SearchKind::kCombined), std::nullopt);
  ASSERT_EQ(stops_.size(), 5u);
  EXPECT_EQ(stops_[1].where, "prompt");
  EXPECT_EQ(stops_[2].files, std::vector<std::string>{"UNZIP.ZIP"});
  EXPECT_EQ(stops_[3].files, (std::vector<std::string>{"DOOR1.ZIP", "DOOR2.ZIP"}));
}

// Tagging in a search records the area under the number the scan loaded it
// by, and the tag figures follow.
TEST_F(SearchFlowTest, TaggingAFoundFile) {
  StandardBoard();
  Start({"door\r", "N", "F", "\r", "E", "Q"});
  EXPECT_EQ(Run(SearchKind::kKeyword), std::nullopt);
  const TagList& tags = Lister(door()).Tags;
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags.Entry(0).TagName(), "DOOR1.ZIP");
  EXPECT_EQ(tags.Entry(0).TagArea(), 4);
  EXPECT_EQ(tags.Entry(0).TagRecord(), 1);
  EXPECT_EQ(door().screen.CellAt(15, 4).ch, '!');
}

}  // namespace
}  // namespace kelvane
