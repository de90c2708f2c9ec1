/*
 * Builds small boards in a scratch directory mapped as drive C: and checks the sizes, lists and
 * first selections read back from them. A test first writes its files, through BoardBuilder or as
 * encoded bytes placed with WriteHostFile, then calls AreaSizeKb, BuildAreaList or BuildGroupList,
 * which find them by DOS path. The cases cover both numbering modes, the listing rules, the two
 * list limits, absent files and files cut inside a record. The last test moves a board into memory
 * and deletes the disk copy.
 */
#include "door/lister/area_selection_lists.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "door/filebase/find_area.h"
#include "platform/file_source.h"
#include "testsupport/board_builder.h"
#include "testsupport/filebase_writer.h"
#include "testsupport/host_files.h"
#include "testsupport/program_drives.h"

namespace kelvane {
namespace {

using testsupport::AreaFilesOnDisk;
using testsupport::AreaSpec;
using testsupport::FileSpec;
using testsupport::GroupSpec;
using testsupport::Numbering;

// Group 1 by default, so an area made from a number alone passes rules whose FileGroup is 1.
AreaSpec Area(std::uint16_t number, std::uint16_t group = 1) {
  AreaSpec area;
  area.number = number;
  area.name = "Area " + std::to_string(number);
  area.group = group;
  return area;
}

// Security 0 by default passes any SecurityLevel, which leaves the length of the name as the one
// rule that can drop the group.
GroupSpec Group(std::uint16_t number, std::string name, std::uint16_t security = 0) {
  GroupSpec group;
  group.number = number;
  group.name = std::move(name);
  group.security = security;
  return group;
}

FileSpec File(std::string name, std::int32_t size) {
  FileSpec file;
  file.name = std::move(name);
  file.size = size;
  file.description = {"A file"};
  return file;
}

std::vector<std::uint16_t> Numbers(const AreaListBuild& build) {
  std::vector<std::uint16_t> numbers;
  for (const ListedArea& area : build.areas) numbers.push_back(area.record.AreaNumber());
  return numbers;
}

std::vector<std::string> Names(const GroupListBuild& build) {
  std::vector<std::string> names;
  for (const GroupRecord& group : build.groups) names.push_back(group.GroupName());
  return names;
}

// googletest makes a new fixture object for each test, so the scratch directory and the drive
// mapping are set up anew and a test has to write the files it needs.
class AreaSelectionListsTest : public ::testing::Test {
 protected:
  // The mapping needs the path of the finished scratch_ member. TearDown drops it again before the
  // directory it points to is destroyed.
  void SetUp() override { drive_.emplace('C', scratch_.path()); }
  void TearDown() override { drive_.reset(); }

  FileBaseContext Context(std::uint8_t ra_version, std::uint16_t current_area) const {
    FileBaseContext context;
    context.FileBaseDir = testsupport::BoardBuilder::kFileBaseDir;
    context.SystemDir = testsupport::BoardBuilder::kSystemDir;
    context.RaVersion = ra_version;
    context.CurrentArea = current_area;
    return context;
  }
  // For tests that place raw bytes themselves. The builder is a temporary used for its path
  // mapping; Write is not called on it, so no board is written.
  std::filesystem::path Host(std::string_view dos_path) const {
    return testsupport::BoardBuilder(scratch_.path()).HostPath(dos_path);
  }

  testsupport::ScratchDir scratch_{"area-lists-test"};
  std::optional<testsupport::ProgramDrive> drive_;  // C: mapped for the test
};

TEST_F(AreaSelectionListsTest, AreaSizeSumsWholeKilobytesOfEveryHeader) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> sizes;
    std::uint16_t kb;
  };
  // Each figure is cut to whole kilobytes before it is added: the second case gives 2, where its
  // 5117 bytes together would give 4. 123456789 div 1024 is 120563, which wraps to 55027. 65535 +
  // 2 = 65537 wraps to 1. Division truncates toward zero, so -1500 counts as -1 and 10 - 1 = 9.
  const std::vector<Case> cases = {
      {"no files", {}, 0},
      {"each file rounded down on its own", {1023, 1023, 1024, 2047}, 0 + 0 + 1 + 1},
      {"large files", {123456789, 1 << 20}, 120563 % 65536 + 1024},
      {"wraps at 65536", {65535 * 1024, 2 * 1024}, 1},
      {"a damaged negative size subtracts", {10 * 1024, -3 * 1024}, 7},
      {"rounded toward zero when negative", {10 * 1024, -1500}, 9},
  };
  std::uint16_t number = 1;
  for (const Case& c : cases) {
    std::vector<FileSpec> files;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) files.push_back(File("F" + std::to_string(i), c.sizes[i]));
    // The header file is enough here: AreaSizeKb goes straight from the area number to its path
    // and does not look at FILES.RA.
    testsupport::WriteHostFile(Host("C:\\RA\\FILEBASE\\HDR\\FDB" + std::to_string(number) + ".HDR"),
                               testsupport::EncodeAreaFiles(files).header_file);
    const AreaSize size = AreaSizeKb(testsupport::BoardBuilder::kFileBaseDir, number);
    EXPECT_EQ(size.failure.error, platform::DosError::kNone) << c.what;
    EXPECT_EQ(size.kb, c.kb) << c.what;
    ++number;
  }
}

TEST_F(AreaSelectionListsTest, AreaSizeOverManyReads) {
  // More headers than one read takes, so records cross the reads' ends.
  std::vector<FileSpec> files;
  // Sizes run from 2048 to 3047, all below 3072, so each counts 2 KB and the total is 2000;
  // dividing the sum of the bytes would give 2487. At 256 headers a read, 1000 take at least four
  // reads.
  for (int i = 0; i < 1000; ++i) files.push_back(File("F" + std::to_string(i), 2048 + i));
  testsupport::BoardBuilder board(scratch_.path());
  board.AddArea(Area(4), files, AreaFilesOnDisk::kHeaderOnly).Write();
  EXPECT_EQ(AreaSizeKb(testsupport::BoardBuilder::kFileBaseDir, 4).kb, 2000);
}

TEST_F(AreaSelectionListsTest, AreaSizeOfAMissingHeaderFileIsZero) {
  const AreaSize size = AreaSizeKb(testsupport::BoardBuilder::kFileBaseDir, 9);
  EXPECT_EQ(size.kb, 0);
  EXPECT_EQ(size.failure.error, platform::DosError::kNone);
}

TEST_F(AreaSelectionListsTest, AreaSizeOfAHeaderFileEndingInAPartRecordSumsItsWholeRecords) {
  testsupport::Bytes bytes = testsupport::EncodeAreaFiles({File("A", 4096), File("B", 8192)}).header_file;
  // One byte short, the second record is no longer whole. It stays in the held remainder and is
  // dropped, which leaves the first record's 4096 div 1024 = 4.
  bytes.resize(bytes.size() - 1);
  testsupport::WriteHostFile(Host("C:\\RA\\FILEBASE\\HDR\\FDB2.HDR"), bytes);
  const AreaSize size = AreaSizeKb(testsupport::BoardBuilder::kFileBaseDir, 2);
  EXPECT_EQ(size.failure.error, platform::DosError::kNone);
  EXPECT_EQ(size.kb, 4);
}

TEST_F(AreaSelectionListsTest, GroupsByTheRulesInFileOrder) {
  testsupport::BoardBuilder board(scratch_.path());
  board.AddGroup(Group(1, "General"))
      .AddGroup(Group(2, "AB"))
      .AddGroup(Group(3, "ABC"))
      .AddGroup(Group(4, "Sysops", 200))
      .AddGroup(Group(5, "Members", 100))
      .Write();
  // Security 100, age 30, group 5. AB falls to the three-character minimum and Sysops to 200 >
  // 100; Members passes because equal security is enough.
  ListingRules rules{100, 30, 5};
  const GroupListBuild build = BuildGroupList(testsupport::BoardBuilder::kSystemDir, 0, rules);
  ASSERT_EQ(build.failure.error, platform::DosError::kNone);
  EXPECT_EQ(Names(build), (std::vector<std::string>{"General", "ABC", "Members"}));
  EXPECT_EQ(build.first_selected, 3u) << "group 5 is the third listed";
  EXPECT_EQ(build.groups[1].GroupNumber(), 3) << "numbered by position";

  rules.FileGroup = 2;  // not listed: the list opens at its first entry
  EXPECT_EQ(BuildGroupList(testsupport::BoardBuilder::kSystemDir, 0, rules).first_selected, 1u);
}

TEST_F(AreaSelectionListsTest, GroupNumbersInBothModes) {
  // 30 and 7 differ from the positions 1 and 2, so the two modes answer differently for the same
  // file. With RaVersion 1 the caller's group 7 is the second entry; with 0 no record is numbered
  // 7 and the selection keeps its default of 1.
  testsupport::BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  board.AddGroup(Group(30, "Thirty")).AddGroup(Group(7, "Seven")).Write();
  const ListingRules rules{0, 0, 7};
  const GroupListBuild stored = BuildGroupList(testsupport::BoardBuilder::kSystemDir, 1, rules);
  ASSERT_EQ(stored.groups.size(), 2u);
  EXPECT_EQ(stored.groups[0].GroupNumber(), 30);
  EXPECT_EQ(stored.first_selected, 2u);
  const GroupListBuild positions = BuildGroupList(testsupport::BoardBuilder::kSystemDir, 0, rules);
  EXPECT_EQ(positions.groups[0].GroupNumber(), 1);
  EXPECT_EQ(positions.groups[1].GroupNumber(), 2);
  EXPECT_EQ(positions.first_selected, 1u) << "no group is at position 7";
}

TEST_F(AreaSelectionListsTest, AtMostOneHundredGroups) {
  testsupport::BoardBuilder board(scratch_.path());
  // The callback returns false once the hundredth group is stored, which ends the read before
  // group 110 can match the caller's.
  for (std::uint16_t n = 1; n <= 120; ++n) board.AddGroup(Group(n, "Group " + std::to_string(n)));
  board.Write();
  const GroupListBuild build = BuildGroupList(testsupport::BoardBuilder::kSystemDir, 0, ListingRules{0, 0, 110});
  ASSERT_EQ(build.groups.size(), 100u);
  EXPECT_EQ(build.groups.back().GroupName(), "Group 100");
  EXPECT_EQ(build.first_selected, 1u) << "group 110 was never read";
}

TEST_F(AreaSelectionListsTest, AreasByTheRulesWithTheirSizes) {
  testsupport::BoardBuilder board(scratch_.path());
  // For the first caller below (security 100, age 17, group 3) each of the next three areas fails
  // one rule: age 18, security 101, group 5. The shared area is in group 5 too but gets in through
  // its third alternative group.
  AreaSpec adults = Area(2, 3);
  adults.minimum_age = 18;
  AreaSpec sysop = Area(3, 3);
  sysop.list_security = 101;
  AreaSpec elsewhere = Area(4, 5);
  AreaSpec shared = Area(5, 5);
  shared.alt_groups = {0, 0, 3};
  board.AddArea(Area(1, 3), {File("A.ZIP", 5000), File("B.ZIP", 3000)})
      .AddArea(adults, {File("C.ZIP", 1024)})
      .AddArea(sysop)
      .AddArea(elsewhere)
      .AddArea(shared, {File("D.ZIP", 10240)})
      .AddArea(Area(6, 3), {File("E.ZIP", 99999)}, AreaFilesOnDisk::kTextOnly)
      .Write();
  const AreaListBuild build = BuildAreaList(Context(0, 5), ListingRules{100, 17, 3});
  ASSERT_EQ(build.failure.error, platform::DosError::kNone);
  EXPECT_EQ(Numbers(build), (std::vector<std::uint16_t>{1, 5, 6}));
  EXPECT_EQ(build.first_selected, 2u);
  // 5000 and 3000 bytes count 4 and 2 on their own; 8000 bytes together would be 7.
  EXPECT_EQ(build.areas[0].size_kb, 4 + 2);
  EXPECT_EQ(build.areas[1].size_kb, 10);
  EXPECT_EQ(build.areas[2].size_kb, 0) << "no header file: size 0";
  EXPECT_EQ(build.areas[1].record.AreaName(), "Area 5");

  // One more point of security and one more year let in areas 3 and 2 at exact equality. Area 4
  // stays out, as neither changes its group.
  EXPECT_EQ(Numbers(BuildAreaList(Context(0, 5), ListingRules{101, 18, 3})),
            (std::vector<std::uint16_t>{1, 2, 3, 5, 6}));
}

TEST_F(AreaSelectionListsTest, AreaNumbersInBothModes) {
  testsupport::BoardBuilder board(scratch_.path(), Numbering::kStoredWord);
  // The header files lie under the areas' own numbers, 20 and 2. Position numbering makes the
  // second record area 2, whose header file is the one with Y, so its 4096 bytes give 4.
  board.AddArea(Area(20), {File("X", 2048)}).AddArea(Area(2), {File("Y", 4096)}).Write();
  const AreaListBuild stored = BuildAreaList(Context(1, 2), ListingRules{0, 0, 1});
  EXPECT_EQ(Numbers(stored), (std::vector<std::uint16_t>{20, 2}));
  EXPECT_EQ(stored.first_selected, 2u);
  EXPECT_EQ(stored.areas[0].size_kb, 2) << "sized from the header file of its own number";
  const AreaListBuild positions = BuildAreaList(Context(0, 2), ListingRules{0, 0, 1});
  EXPECT_EQ(Numbers(positions), (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(positions.first_selected, 2u);
  EXPECT_EQ(positions.areas[1].size_kb, 4) << "position 2 is area 2";
}

TEST_F(AreaSelectionListsTest, AtMostOneThousandAreas) {
  std::vector<AreaSpec> areas;
  for (std::uint16_t n = 1; n <= 1010; ++n) areas.push_back(Area(n));
  // No header files are written, so each size lookup fails to open its file and counts 0 without
  // stopping the build. Reading ends at 1000 kept areas, so the current area 1005 is not reached.
  testsupport::WriteHostFile(Host("C:\\RA\\FILES.RA"), testsupport::EncodeFilesRa(areas, Numbering::kRecordPosition));
  const AreaListBuild build = BuildAreaList(Context(0, 1005), ListingRules{0, 0, 1});
  ASSERT_EQ(build.areas.size(), 1000u);
  EXPECT_EQ(build.areas.back().record.AreaNumber(), 1000);
  EXPECT_EQ(build.first_selected, 1u);
}

TEST_F(AreaSelectionListsTest, FilesThatCannotBeReadAreReported) {
  // The directory exists and the two list files do not. Unlike a missing header file, which counts
  // as size 0, a missing FILES.RA or FGROUPS.RA fails the whole build.
  std::filesystem::create_directories(Host("C:\\RA"));
  EXPECT_EQ(BuildAreaList(Context(0, 1), ListingRules{}).failure.error, platform::DosError::kFileNotFound);
  EXPECT_EQ(BuildGroupList(testsupport::BoardBuilder::kSystemDir, 0, ListingRules{}).failure.error,
            platform::DosError::kFileNotFound);
}

// Files cut off in a record (a damaged copy, a disk that filled up) end at
// their last whole record: the area list still shows what is whole.
TEST_F(AreaSelectionListsTest, PartRecordsAtTheEndsOfFilesAreTheirEnds) {
  testsupport::Bytes files_ra = testsupport::EncodeFilesRa({Area(1), Area(2)}, Numbering::kRecordPosition);
  files_ra.resize(files_ra.size() - 10);
  testsupport::WriteHostFile(Host("C:\\RA\\FILES.RA"), files_ra);
  const AreaListBuild cut = BuildAreaList(Context(0, 1), ListingRules{0, 0, 1});
  EXPECT_EQ(cut.failure.error, platform::DosError::kNone);
  ASSERT_EQ(cut.areas.size(), 1u);
  EXPECT_EQ(cut.areas[0].record.AreaNumber(), 1);

  testsupport::WriteHostFile(Host("C:\\RA\\FILES.RA"),
                             testsupport::EncodeFilesRa({Area(1), Area(2)}, Numbering::kRecordPosition));
  testsupport::Bytes header = testsupport::EncodeAreaFiles({File("A", 1)}).header_file;
  // 100 bytes do not make up one header record, so there is nothing to sum. Area 2 stays listed
  // with size 0 instead of failing the build.
  header.resize(100);
  testsupport::WriteHostFile(Host("C:\\RA\\FILEBASE\\HDR\\FDB2.HDR"), header);
  const AreaListBuild damaged_header = BuildAreaList(Context(0, 1), ListingRules{0, 0, 1});
  EXPECT_EQ(damaged_header.failure.error, platform::DosError::kNone);
  ASSERT_EQ(damaged_header.areas.size(), 2u);
  EXPECT_EQ(damaged_header.areas[1].size_kb, 0);

  testsupport::Bytes groups =
      testsupport::EncodeFgroupsRa({Group(1, "One"), Group(2, "Two")}, Numbering::kRecordPosition);
  groups.resize(groups.size() - 1);
  testsupport::WriteHostFile(Host("C:\\RA\\FGROUPS.RA"), groups);
  const GroupListBuild group_list = BuildGroupList(testsupport::BoardBuilder::kSystemDir, 0, ListingRules{0, 0, 1});
  EXPECT_EQ(group_list.failure.error, platform::DosError::kNone);
  EXPECT_EQ(group_list.groups.size(), 1u);
}

// A board handed over in memory is read from there alone: the same lists,
// sizes and current area as from its files, with the files gone.
TEST_F(AreaSelectionListsTest, ABoardInMemoryListsAsItsFilesDo) {
  testsupport::BoardBuilder board(scratch_.path());
  board.AddGroup(Group(1, "General"))
      .AddGroup(Group(2, "Sysops", 200))
      .AddArea(Area(1), {File("A", 4096), File("B", 2048)})
      .AddArea(Area(2), {File("C", 10240)})
      .AddArea(Area(3));
  board.Write();
  const ListingRules rules{100, 0, 1};
  const FileBaseContext on_disk = Context(0, 2);
  const AreaListBuild areas = BuildAreaList(on_disk, rules);
  const GroupListBuild groups = BuildGroupList(on_disk.SystemDir, 0, rules);
  AreaRecord current;
  ASSERT_EQ(FindArea(on_disk, current).outcome, FindAreaOutcome::kDone);

  const std::vector<std::string> names = {FilesRaPath(on_disk.SystemDir), FGroupsRaPath(on_disk.SystemDir),
                                          HeaderPath(on_disk.FileBaseDir, 1), HeaderPath(on_disk.FileBaseDir, 2)};
  // The bytes have to be read before the directory is removed, and held stays in scope for the
  // later lookups in memory.
  std::vector<testsupport::Bytes> held;
  for (const std::string& dos_path : names) held.push_back(testsupport::ReadHostFile(Host(dos_path)));
  platform::MemoryFiles memory;
  for (std::size_t i = 0; i < names.size(); ++i) memory.Add(names[i], held[i]);
  std::filesystem::remove_all(scratch_.path() / "RA");
  FileBaseContext in_memory = on_disk;
  in_memory.files = &memory;

  const AreaListBuild memory_areas = BuildAreaList(in_memory, rules);
  EXPECT_EQ(Numbers(memory_areas), Numbers(areas));
  ASSERT_EQ(memory_areas.areas.size(), 3u);
  EXPECT_EQ(memory_areas.areas[0].size_kb, 6);
  EXPECT_EQ(memory_areas.areas[1].size_kb, 10);
  EXPECT_EQ(memory_areas.first_selected, areas.first_selected);
  // The group list takes its source as a separate argument; without memory here it would fall back
  // to the host files.
  EXPECT_EQ(Names(BuildGroupList(in_memory.SystemDir, 0, rules, memory)), Names(groups));
  AreaRecord memory_current;
  ASSERT_EQ(FindArea(in_memory, memory_current).outcome, FindAreaOutcome::kDone);
  EXPECT_EQ(memory_current.bytes, current.bytes);
  // The same lookup through the disk context can no longer open its file, which shows that the
  // results above came from memory.
  EXPECT_EQ(FindArea(on_disk, current).outcome, FindAreaOutcome::kNotOpened);
}

}  // namespace
}  // namespace kelvane
