/*
 * Scans small boards and checks where the scan stops, which files each stop lists and how it ends.
 * Most tests write a board with BoardBuilder into a scratch directory that stands for drive C:,
 * set the filters in the shared request and call ScanAll, which asks for the next area until the
 * answer is no longer hits. The board has to be written before the scan, which reads its files.
 * Request, context, listing and counters belong to the fixture, so within one test a filter stays
 * set and the counts add up from scan to scan.
 */
#include "door/search/area_scan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "door/search/search_date.h"
#include "platform/file_source.h"
#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/program_drives.h"

namespace kelvane {
namespace {

using testsupport::AreaFilesOnDisk;
using testsupport::AreaSpec;
using testsupport::BoardBuilder;
using testsupport::FileSpec;
using testsupport::Numbering;

// The date stays at FileSpec's default; tests of the date filter use DatedFile instead.
FileSpec File(std::string name, std::vector<std::string> lines) {
  FileSpec file;
  file.name = std::move(name);
  file.description = std::move(lines);
  return file;
}

// The only description line is "dated", which a search for "door" passes over unless the test puts
// another description in its place.
FileSpec DatedFile(std::string name, int year, int month, int day) {
  FileSpec file = File(std::move(name), {"dated"});
  file.date = testsupport::DosDateTime{year, month, day, 10, 0, 0};
  return file;
}

// The default list_security of 0 lies below the fixture's level of 100, so the caller may list the
// area unless a test asks for more.
AreaSpec Area(std::uint16_t number, std::string name, std::uint16_t list_security = 0) {
  AreaSpec area;
  area.number = number;
  area.name = std::move(name);
  area.list_security = list_security;
  return area;
}

// One stop of the scan: the area's record name, the number it was loaded
// under and the files it listed.
struct Stop {
  std::string name;
  std::uint16_t number = 0;
  std::vector<std::string> files;
  // Compares name, number and the files in their order, so comparing vectors of stops also checks
  // the order of the areas.
  friend bool operator==(const Stop&, const Stop&) = default;
};

// Lets a failed comparison print a stop in readable form, such as {Doors #7: A.ZIP}. It stands in
// the namespace of Stop so that GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Stop& stop) {
  out << "{" << stop.name << " #" << stop.number << ":";
  for (const std::string& file : stop.files) out << " " << file;
  return out << "}";
}

class AreaScanTest : public ::testing::Test {
 protected:
  // Maps C: first, as the board's DOS paths lie on it. The listing is asserted because ScanAll and
  // ListedFiles dereference it without a check.
  void SetUp() override {
    drive_.emplace('C', scratch_.path());
    listing_ = AreaListing::Allocate();
    ASSERT_NE(listing_, nullptr);
    context_.FileBaseDir = BoardBuilder::kFileBaseDir;
    context_.SystemDir = BoardBuilder::kSystemDir;
    // The level that the security test probes from both sides: an area asking for 100 is scanned,
    // one asking for 101 is not.
    request_.security_level = 100;
  }
  void TearDown() override { drive_.reset(); }

  // Upper-cases the text before the keyword is made, so tests pass it as a caller would type it.
  // The date filter is left as it stands.
  void Keyword(std::string_view typed) {
    request_.filters.SearchKeyword = MakeSearchKeyword(UpperStr(typed));
    request_.keyword_filter = true;
  }

  // Names each listed file once: a file may take several lines of the listing, and only the one
  // marked FirstLine contributes its header's name. Lines are numbered from 1, so the loop
  // includes LineCount itself.
  std::vector<std::string> ListedFiles() const {
    std::vector<std::string> names;
    for (std::uint16_t n = 1; n <= listing_->LineCount(); ++n) {
      const ListLine& line = listing_->Line(n);
      if (line.FirstLine) names.push_back(listing_->HeaderOf(line).FileName());
    }
    return names;
  }

  // Runs the scan to its end; every stop in order.
  std::vector<Stop> ScanAll(AreaScanOutcome expected_end = AreaScanOutcome::kEnd) {
    // A new scan for each call, so that a test can scan repeatedly and start at the first record
    // each time.
    AreaScan scan;
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // cannot stand in a function that returns the stops.
    EXPECT_EQ(scan.Open(context_.SystemDir, *context_.files), platform::DosError::kNone);
    std::vector<Stop> stops;
    AreaScanHooks hooks{.record_read = [this] { ++records_read_; }, .area_loaded = [this] { ++areas_loaded_; }};
    for (;;) {
      // The last result outlives the loop, so a test can still look at its outcome and
      // fatal_message after ScanAll returns.
      last_ = scan.NextAreaWithHits(request_, context_, current_, *listing_, hooks);
      if (last_.outcome != AreaScanOutcome::kHits) break;
      // The stop is copied out here, before the next call works on the same record, context and
      // listing.
      stops.push_back({current_.AreaName(), context_.CurrentArea, ListedFiles()});
      EXPECT_EQ(current_.AreaNumber(), context_.CurrentArea);
    }
    EXPECT_EQ(last_.outcome, expected_end);
    EXPECT_FALSE(scan.Close().failed());
    return stops;
  }

  // Declared before drive_ and so destroyed after it: the directory is still there when the
  // mapping of C: goes away.
  testsupport::ScratchDir scratch_{"area-scan-test"};
  std::optional<testsupport::ProgramDrive> drive_;  // C: mapped for the test
  std::unique_ptr<AreaListing> listing_;
  FileBaseContext context_;
  AreaRecord current_;
  AreaScanRequest request_;
  AreaScanResult last_;
  // Counted by the hooks and not reset by ScanAll; a test that checks them after several scans
  // sees the sum.
  int records_read_ = 0;
  int areas_loaded_ = 0;
};

// Areas above the caller's security are never loaded, areas without hits
// or without a description file are passed over, the rest stop the scan in
// the order of FILES.RA.
TEST_F(AreaScanTest, StopsAtEachAreaWithHitsTheCallerMayList) {
  BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  board.AddArea(Area(7, "Doors"), {File("A.ZIP", {"A door"}), File("B.ZIP", {"Nothing"})});
  board.AddArea(Area(3, "Sysop only", 101), {File("SECRET.ZIP", {"Best door ever"})});
  board.AddArea(Area(4, "Games"), {File("G.ZIP", {"a game"})});
  board.AddArea(Area(5, "No texts"), {File("N.ZIP", {"door"})}, AreaFilesOnDisk::kHeaderOnly);
  // Equal levels are enough to list the area, and the hit in E.ZIP is on its second line.
  board.AddArea(Area(6, "Exactly the level", 100), {File("E.ZIP", {"two", "lines DOOR"}), File("F.ZIP", {"x"})});
  board.Write();
  Keyword("door");
  EXPECT_EQ(ScanAll(), (std::vector<Stop>{{"Doors", 7, {"A.ZIP"}}, {"Exactly the level", 6, {"E.ZIP"}}}));
  EXPECT_EQ(records_read_, 5);
  // Areas 7, 4, 5 and 6 count as loaded: area 5 does although its description file is absent, and
  // area 4 although nothing in it matches.
  EXPECT_EQ(areas_loaded_, 4) << "the area above the caller's level is not loaded";
  EXPECT_EQ(current_.AreaName(), "Exactly the level") << "the last record read stays current";
}

// With RaVersion 0 the scan still loads each area under the number its
// record stores at offset 0, not under its position.
TEST_F(AreaScanTest, TheStoredNumberNamesTheFilesInBothModes) {
  for (const std::uint8_t ra_version : {0, 1}) {
    // The files are named by record position while the records store other numbers, so a listing
    // shows which number was used. "First" stores 3 and therefore lists THREE.ZIP, the file of the
    // third area; "Third" stores 1 and lists ONE.ZIP.
    BoardBuilder board(scratch_.path(), Numbering::kRecordPosition);
    AreaSpec first = Area(1, "First");
    first.stored_number = 3;
    AreaSpec second = Area(2, "Second");  // stores 0: HDR\FDB0.HDR does not exist
    AreaSpec third = Area(3, "Third");
    third.stored_number = 1;
    board.AddArea(first, {File("ONE.ZIP", {"door one"})});
    board.AddArea(second, {File("TWO.ZIP", {"door two"})});
    board.AddArea(third, {File("THREE.ZIP", {"door three"})});
    board.Write();
    context_.RaVersion = ra_version;
    Keyword("DOOR");
    EXPECT_EQ(ScanAll(), (std::vector<Stop>{{"First", 3, {"THREE.ZIP"}}, {"Third", 1, {"ONE.ZIP"}}}))
        << int{ra_version};
  }
}

TEST_F(AreaScanTest, AHeaderFileMissingBesideItsDescriptionsStopsTheScanWithTheLoadersMessage) {
  BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  board.AddArea(Area(1, "Fine"), {File("A.ZIP", {"door"})});
  // Only the description file is written, which ends the scan with an error. Area 13 would match,
  // so its absence from the stops shows that nothing is scanned afterwards.
  board.AddArea(Area(12, "Broken"), {File("B.ZIP", {"door"})}, AreaFilesOnDisk::kTextOnly);
  board.AddArea(Area(13, "Never reached"), {File("C.ZIP", {"door"})});
  board.Write();
  Keyword("door");
  EXPECT_EQ(ScanAll(AreaScanOutcome::kHeaderFileMissing), (std::vector<Stop>{{"Fine", 1, {"A.ZIP"}}}));
  EXPECT_EQ(last_.fatal_message, "Unable to open the HEADER file \"C:\\RA\\FILEBASE\\HDR\\FDB12.HDR\"");
}

TEST_F(AreaScanTest, NeitherFileOfAnAreaIsPassedOverSilently) {
  BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  // With both files absent the area is skipped like one without hits, and the scan goes on to area
  // 2.
  board.AddArea(Area(1, "Gone"), {File("A.ZIP", {"door"})}, AreaFilesOnDisk::kNeither);
  board.AddArea(Area(2, "Here"), {File("B.ZIP", {"door"})});
  board.Write();
  Keyword("door");
  EXPECT_EQ(ScanAll(), (std::vector<Stop>{{"Here", 2, {"B.ZIP"}}}));
}

TEST_F(AreaScanTest, AMissingFilesRaCannotBeOpened) {
  AreaScan scan;
  // No board was written, so there is no FILES.RA on the mapped drive.
  EXPECT_NE(scan.Open(context_.SystemDir), platform::DosError::kNone);
}

// A FILES.RA that ends in a part-record, and a header file that does: the
// whole records before the cut are scanned as usual.
TEST_F(AreaScanTest, PartRecordsAtTheEndOfFilesAreTheirEnd) {
  BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  board.AddArea(Area(1, "One"), {File("A.ZIP", {"door"}), File("B.ZIP", {"door"})});
  board.AddArea(Area(2, "Two"), {File("C.ZIP", {"door"})});
  board.Write();
  testsupport::Bytes files_ra = testsupport::ReadHostFile(scratch_.path() / "RA" / "FILES.RA");
  // Adds 20 zero bytes, less than a record; the count of 2 below shows that they are not read as a
  // third one.
  files_ra.resize(files_ra.size() + 20);
  testsupport::WriteHostFile(scratch_.path() / "RA" / "FILES.RA", files_ra);
  const std::filesystem::path header = board.HostPath("C:\\RA\\FILEBASE\\HDR\\FDB1.HDR");
  testsupport::Bytes headers = testsupport::ReadHostFile(header);
  // Keeps the header of A.ZIP whole and 100 bytes of the one for B.ZIP, which is then not listed
  // although its description matches.
  headers.resize(194 + 100);
  testsupport::WriteHostFile(header, headers);
  Keyword("door");
  EXPECT_EQ(ScanAll(), (std::vector<Stop>{{"One", 1, {"A.ZIP"}}, {"Two", 2, {"C.ZIP"}}}));
  EXPECT_EQ(records_read_, 2);
}

TEST_F(AreaScanTest, AnEmptyFilesRaEndsAtOnce) {
  testsupport::WriteHostFile(scratch_.path() / "RA" / "FILES.RA", testsupport::Bytes{});
  EXPECT_EQ(ScanAll(), std::vector<Stop>{});
  EXPECT_EQ(records_read_, 0);
}

// Only the first 1000 headers of an area are tested: hits behind them
// leave the area without hits.
TEST_F(AreaScanTest, AtMostAThousandHeadersOfAnAreaAreTested) {
  BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  std::vector<FileSpec> late;
  std::vector<FileSpec> on_the_edge;
  // In area 1 the files 1001 to 1200 match, all behind the limit, so it makes no stop. In area 2
  // only file 1000 matches, the last one tested.
  for (int i = 1; i <= 1200; ++i) {
    const bool hit_late = i > 1000;
    const bool hit_edge = i == 1000;
    late.push_back(File("L" + std::to_string(i) + ".ZIP", {hit_late ? "door" : "plain"}));
    on_the_edge.push_back(File("E" + std::to_string(i) + ".ZIP", {hit_edge ? "door" : "plain"}));
  }
  board.AddArea(Area(1, "Hits behind the limit"), late);
  board.AddArea(Area(2, "A hit at the limit"), on_the_edge);
  board.Write();
  Keyword("door");
  EXPECT_EQ(ScanAll(), (std::vector<Stop>{{"A hit at the limit", 2, {"E1000.ZIP"}}}));
}

// What a typed keyword finds: upper-cased a to z only, blanks kept and
// matched as they stand, within one line.
TEST_F(AreaScanTest, TypedKeywords) {
  BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  board.AddArea(Area(1, "All"), {
                                    File("LOWER.ZIP", {"a fine door game"}), File("UPPER.ZIP", {"A FINE DOOR GAME"}),
                                    File("TWOSPACE.ZIP", {"fine  door"}), File("SPLIT.ZIP", {"fine", "door"}),
                                    File("ACUTE.ZIP", {"caf\x82"}),    // e acute, lower case
                                    File("ACUTEUP.ZIP", {"CAF\x90"}),  // E acute, upper case
                                });
  board.Write();
  struct Case {
    const char* typed;
    std::vector<std::string> files;
  };
  // "fine door" misses TWOSPACE.ZIP, which has two blanks, and SPLIT.ZIP, whose words are on
  // separate lines. A single blank misses SPLIT.ZIP too, as neither line holds one. The accented
  // letters find only their own case.
  const std::vector<Case> cases = {
      {"Door", {"LOWER.ZIP", "UPPER.ZIP", "TWOSPACE.ZIP", "SPLIT.ZIP"}},
      {"fine door", {"LOWER.ZIP", "UPPER.ZIP"}},
      {"fine  door", {"TWOSPACE.ZIP"}},
      {"finedoor", {}},
      {"caf\x82", {"ACUTE.ZIP"}},
      {"caf\x90", {"ACUTEUP.ZIP"}},
      {" ", {"LOWER.ZIP", "UPPER.ZIP", "TWOSPACE.ZIP"}},
      {"f", {"LOWER.ZIP", "UPPER.ZIP", "TWOSPACE.ZIP", "SPLIT.ZIP", "ACUTE.ZIP", "ACUTEUP.ZIP"}},
  };
  for (const Case& c : cases) {
    Keyword(c.typed);
    const std::vector<Stop> stops = ScanAll();
    // No matching file means no stop at all, not a stop with an empty list.
    if (c.files.empty()) {
      EXPECT_TRUE(stops.empty()) << c.typed;
    } else {
      EXPECT_EQ(stops, (std::vector<Stop>{{"All", 1, c.files}})) << c.typed;
    }
  }
}

// A typed date after 1999 keeps out the files before it.
TEST_F(AreaScanTest, TheDateFilterOnBothSidesOfTwoThousand) {
  BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  board.AddArea(Area(1, "Old"), {DatedFile("OLD96.ZIP", 1996, 3, 1), DatedFile("OLD99.ZIP", 1999, 12, 31)});
  board.AddArea(Area(2, "Mixed"), {DatedFile("Y2023.ZIP", 2023, 12, 31), DatedFile("Y2024.ZIP", 2024, 1, 1),
                                   DatedFile("Y2000.ZIP", 2000, 1, 1)});
  board.Write();
  request_.date_filter = true;
  struct Case {
    const char* typed;
    std::vector<Stop> stops;
  };
  // 01-01-24 becomes 1240101, which keeps out 31 December 2023 at 1231231. 31-12-99 becomes 991231
  // and lets OLD99.ZIP through, since a file of the typed day itself passes.
  const std::vector<Case> cases = {
      {"01-01-24", {{"Mixed", 2, {"Y2024.ZIP"}}}},
      {"01-01-00", {{"Mixed", 2, {"Y2023.ZIP", "Y2024.ZIP", "Y2000.ZIP"}}}},
      {"31-12-99", {{"Old", 1, {"OLD99.ZIP"}}, {"Mixed", 2, {"Y2023.ZIP", "Y2024.ZIP", "Y2000.ZIP"}}}},
      {"01-01-25", {}},
  };
  for (const Case& c : cases) {
    // The current year is fixed at 2025, so the result does not change with the host's clock.
    request_.filters.SearchDate = SearchDateOf(c.typed, 1, 2025);
    EXPECT_EQ(ScanAll(), c.stops) << c.typed;
  }
}

TEST_F(AreaScanTest, BothFiltersAtOnce) {
  BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  FileSpec new_door = DatedFile("NEWDOOR.ZIP", 2024, 5, 1);
  new_door.description = {"a new door"};
  FileSpec old_door = DatedFile("OLDDOOR.ZIP", 1997, 5, 1);
  old_door.description = {"an old door"};
  // One file for each way to fail: OLDDOOR.ZIP has the keyword but is too old, NEWOTHER.ZIP is new
  // enough but its description is just "dated".
  board.AddArea(Area(1, "Both"), {new_door, old_door, DatedFile("NEWOTHER.ZIP", 2024, 6, 1)});
  board.Write();
  Keyword("door");
  request_.date_filter = true;
  request_.filters.SearchDate = SearchDateOf("01-01-24", 1, 2025);
  EXPECT_EQ(ScanAll(), (std::vector<Stop>{{"Both", 1, {"NEWDOOR.ZIP"}}}));
}

// A board handed over in memory is scanned from there alone: the same
// stops as from its files, with the files gone.
TEST_F(AreaScanTest, ABoardInMemoryIsScannedAsItsFilesAre) {
  BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  board.AddArea(Area(2, "Doors"), {File("A.ZIP", {"A door", "and more"}), File("B.ZIP", {"Nothing"})});
  board.AddArea(Area(5, "No texts"), {File("N.ZIP", {"door"})}, AreaFilesOnDisk::kHeaderOnly);
  board.AddArea(Area(9, "More doors"), {File("C.ZIP", {"doors"})});
  board.Write();
  Keyword("door");
  // Scanned from disk first, to serve as the expected result once the files are gone.
  const std::vector<Stop> on_disk = ScanAll();
  ASSERT_EQ(on_disk.size(), 2u);

  std::vector<std::string> names = {FilesRaPath(context_.SystemDir)};
  for (const std::uint16_t area : {2, 5, 9}) {
    names.push_back(HeaderPath(context_.FileBaseDir, area));
    // Area 5 was written without a description file, so there is none to read.
    if (area != 5) names.push_back(TextPath(context_.FileBaseDir, area));
  }
  std::vector<testsupport::Bytes> held;
  for (const std::string& name : names) held.push_back(testsupport::ReadHostFile(board.HostPath(name)));
  platform::MemoryFiles memory;
  // Added only when held is complete: growing the vector while the memory board refers to its
  // elements could move them.
  for (std::size_t i = 0; i < names.size(); ++i) memory.Add(names[i], held[i]);
  // With the directory gone, a read that still went to disk could not give the same stops.
  std::filesystem::remove_all(scratch_.path() / "RA");
  context_.files = &memory;
  EXPECT_EQ(ScanAll(), on_disk);
}

}  // namespace
}  // namespace kelvane
