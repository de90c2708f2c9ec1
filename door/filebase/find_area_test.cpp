/*
 * Runs FindArea against real FILES.RA files written to a scratch directory that is mapped as drive
 * C:. A test writes the file, calls Find with a wanted area and a RaVersion, then looks at the
 * outcome and at current_. Because current_ lives on from one Find to the next within a test, an
 * earlier result decides whether a later call reads at all; tests either rely on that or reset the
 * record first.
 */
#include "door/filebase/find_area.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/filebase_writer.h"
#include "testsupport/host_files.h"
#include "testsupport/program_drives.h"

namespace kelvane {
namespace {

using testsupport::AreaSpec;
using testsupport::Numbering;

// `stored` gives the record a first word that differs from its number, which sets the two
// numbering modes apart.
AreaSpec Area(std::uint16_t number, std::string name, std::optional<std::uint16_t> stored = std::nullopt) {
  AreaSpec area;
  area.number = number;
  area.stored_number = stored;
  area.name = std::move(name);
  return area;
}

class FindAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_.emplace('C', scratch_.path());
    context_.SystemDir = "C:\\RA\\";
  }
  void TearDown() override { drive_.reset(); }

  std::filesystem::path FilesRa() const { return scratch_.path() / "RA" / "FILES.RA"; }
  void WriteFilesRa(const testsupport::Bytes& bytes) { testsupport::WriteHostFile(FilesRa(), bytes); }
  void WriteFilesRa(const std::vector<AreaSpec>& areas, Numbering numbering) {
    WriteFilesRa(testsupport::EncodeFilesRa(areas, numbering));
  }

  // Leaves current_ as the last call or the test left it, since FindArea starts by looking at that
  // record.
  FindAreaResult Find(std::uint16_t area, std::uint8_t ra_version) {
    context_.CurrentArea = area;
    context_.RaVersion = ra_version;
    return FindArea(context_, current_);
  }

  testsupport::ScratchDir scratch_{"find-area-test"};
  std::optional<testsupport::ProgramDrive> drive_;  // C: mapped for the test
  FileBaseContext context_;
  AreaRecord current_;
};

// With RaVersion 0 a record's position is its number, whatever its first
// word holds; with any other value the first word is.
TEST_F(FindAreaTest, NumberingModes) {
  // The stored words 7, 3, 2 differ from the positions 1, 2, 3, so area 3 is "Three" by position
  // but "Two" by stored word.
  WriteFilesRa({Area(1, "One", 7), Area(2, "Two", 3), Area(3, "Three", 2)}, Numbering::kStoredWord);
  struct Case {
    std::uint8_t ra_version;
    std::uint16_t wanted;
    const char* name;
  };
  const Case cases[] = {
      {0, 3, "Three"}, {0, 1, "One"}, {1, 3, "Two"}, {1, 2, "Three"}, {1, 7, "One"}, {2, 3, "Two"},
  };
  for (const Case& c : cases) {
    // Back to number 0, which no case wants, so each case has to read the file and cannot be met
    // by the record left by the case before.
    current_ = AreaRecord{};
    ASSERT_EQ(Find(c.wanted, c.ra_version).outcome, FindAreaOutcome::kDone);
    EXPECT_EQ(current_.AreaName(), c.name) << int{c.ra_version} << " " << c.wanted;
    EXPECT_EQ(current_.AreaNumber(), c.wanted) << "the number is at offset 0 in both modes";
  }
}

TEST_F(FindAreaTest, TwoRecordsOfOneNumberFindTheFirst) {
  WriteFilesRa({Area(5, "First five"), Area(5, "Second five")}, Numbering::kStoredWord);
  ASSERT_EQ(Find(5, 1).outcome, FindAreaOutcome::kDone);
  EXPECT_EQ(current_.AreaName(), "First five");
}

TEST_F(FindAreaTest, NoMatchLeavesTheLastRecord) {
  std::vector<AreaSpec> areas;
  for (std::uint16_t n = 1; n <= 300; ++n) areas.push_back(Area(n, "Area " + std::to_string(n)));
  WriteFilesRa(areas, Numbering::kRecordPosition);
  // Running out of records still counts as kDone; a caller can tell a miss by the number in
  // current_.
  ASSERT_EQ(Find(999, 0).outcome, FindAreaOutcome::kDone);
  EXPECT_EQ(current_.AreaName(), "Area 300");
  EXPECT_EQ(current_.AreaNumber(), 300);
  // Records far into the file, across the reader's blocks.
  ASSERT_EQ(Find(200, 0).outcome, FindAreaOutcome::kDone);
  EXPECT_EQ(current_.AreaName(), "Area 200");
}

TEST_F(FindAreaTest, ACurrentRecordOfTheWantedNumberReadsNothing) {
  WriteFilesRa({Area(1, "One"), Area(2, "Two")}, Numbering::kRecordPosition);
  ASSERT_EQ(Find(2, 0).outcome, FindAreaOutcome::kDone);
  EXPECT_EQ(current_.AreaName(), "Two");
  // Same numbers, new name: a second read of area 2 would show up as "Renamed".
  WriteFilesRa({Area(1, "One"), Area(2, "Renamed")}, Numbering::kRecordPosition);
  ASSERT_EQ(Find(2, 0).outcome, FindAreaOutcome::kDone);
  EXPECT_EQ(current_.AreaName(), "Two") << "the second call reads no record";
  // The record in memory carries 2, so this call scans again from the first record.
  ASSERT_EQ(Find(1, 0).outcome, FindAreaOutcome::kDone);
  EXPECT_EQ(current_.AreaName(), "One");
}

TEST_F(FindAreaTest, EmptyFileLeavesTheRecordAsItWas) {
  WriteFilesRa(testsupport::Bytes{});
  current_.SetAreaName("Before");
  // 4 is not the wanted 9, so a read is attempted and meets the end at once.
  current_.SetAreaNumber(4);
  ASSERT_EQ(Find(9, 0).outcome, FindAreaOutcome::kDone);
  EXPECT_EQ(current_.AreaName(), "Before");
}

TEST_F(FindAreaTest, MissingFilesRaIsReported) {
  EXPECT_EQ(Find(1, 0).outcome, FindAreaOutcome::kNotOpened);
  EXPECT_EQ(kFilesRaOpenFailedMessage, "Unable to open FILES.RA");
  // The file is opened before the current record is looked at.
  current_.SetAreaNumber(1);
  EXPECT_EQ(Find(1, 0).outcome, FindAreaOutcome::kNotOpened);
}

// The part-record a cut FILES.RA ends in is its end: an area in it is not
// there, one before it is found.
TEST_F(FindAreaTest, APartRecordAtTheEndIsTheEndOfTheFile) {
  testsupport::Bytes bytes =
      testsupport::EncodeFilesRa({Area(1, "One"), Area(2, "Two"), Area(3, "Three")}, Numbering::kRecordPosition);
  // Two whole records and the first 100 of the third one's 168 bytes.
  bytes.resize(2 * 168 + 100);
  WriteFilesRa(bytes);
  const FindAreaResult cut = Find(3, 0);
  EXPECT_EQ(cut.outcome, FindAreaOutcome::kDone);
  EXPECT_EQ(cut.failure.error, platform::DosError::kNone);
  EXPECT_NE(current_.AreaNumber(), 3);
  // The scan that missed may have left area 2 in current_, and the next Find would then succeed
  // without reading.
  current_ = AreaRecord{};
  EXPECT_EQ(Find(2, 0).outcome, FindAreaOutcome::kDone);
  EXPECT_EQ(current_.AreaName(), "Two");
}

}  // namespace
}  // namespace kelvane
