/*
 * Checks how the LHA reader steps from header to header and where it stops at a damaged one.
 * LhaStepTest detects an archive, reads its first entry and compares the distance moved with a sum
 * of header and data sizes worked out from the case. LhaDamageTest walks an intact two-entry
 * archive to learn where the second header starts, patches bytes there in a copy and lists that
 * copy. Archives come from an archiver run on the spot or from shared fixtures.
 */
#include "door/archive/lha_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/archive/archive_listing.h"
#include "door/archive/testing/archivers.h"
#include "door/archive/testing/listing_checks.h"
#include "door/archive/testing/tool_runner.h"
#include "testsupport/case_names.h"

namespace kelvane {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using namespace std::string_literals;
using archive_testing::Archiver;
using archive_testing::FixturePath;
using archive_testing::ReadBytes;
using archive_testing::SourceFile;
using archive_testing::TempDirectory;
using archive_testing::WriteBytes;

// Where the first header's successor starts: behind the header (24 bytes
// and the name at level 0, 3 more at level 1, plus any extension of the
// base header that its size byte counts) and the compressed data.
struct StepCase {
  std::string name;
  // Used only when archiver is unset; its cases are skipped where the shared archives are absent.
  std::string fixture;               // a shared fixture, or
  std::optional<Archiver> archiver;  // an archive made by lha
  // 0 or 1 only: the sum in the test does not fit level 2, whose size field counts the extended
  // headers too.
  int level;
  std::size_t extension;  // bytes the header-size byte counts beyond the usual header
};

class LhaStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(LhaStepTest, TheNextHeaderFollowsTheDataOfThisOne) {
  const StepCase& c = GetParam();
  TempDirectory directory;
  if (!c.archiver) KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES();
  fs::path archive = FixturePath(c.fixture);
  if (c.archiver) {
    archive_testing::WriteTree(directory.path(), {{"STEP.TXT", std::string(2000, 's')}});
    KELVANE_MAKE_ARCHIVE_OR_SKIP(*c.archiver, directory.path(), "STEP.LZH", {"STEP.TXT"});
    archive = directory / "STEP.LZH";
  }
  // Detection comes first because it sets the reading position to the first header, which in a
  // self-extractor lies behind the program's start.
  const ArchiveRegistry registry = MakeStandardRegistry();
  archive_testing::DetectedFile detected(registry, archive.string());
  Archive* reader = detected.reader;
  ASSERT_NE(reader, nullptr);
  // Byte 20 of a header is its level. Checking it first keeps a case from passing on an archive of
  // another level than the one it names.
  ASSERT_EQ(static_cast<int>(ReadBytes(archive)[reader->reading_position() + 20]), c.level);
  const std::int32_t start = reader->reading_position();
  // FindFirst reads the header at the reading position and moves that position on to the next
  // header without reading it, so an archive with one entry is enough here.
  reader->FindFirst();
  ASSERT_FALSE(reader->at_end());
  const std::size_t name_length = reader->current_entry().name.size();
  // For the 8 letters of STEP.TXT this is 24 + 8 = 32 bytes at level 0 and 35 at level 1. A
  // level-1 header's extended headers are left out, since the compressed size already counts them.
  const std::size_t header = 24 + name_length + (c.level == 1 ? 3 : 0) + c.extension;
  // The distance is taken from start, not from 0, so that the self-extractor's case holds as well.
  EXPECT_EQ(static_cast<std::size_t>(reader->reading_position() - start),
            header + static_cast<std::size_t>(reader->current_entry().compressed_size));
}

INSTANTIATE_TEST_SUITE_P(Headers, LhaStepTest,
                         ::testing::Values(StepCase{"MadeLevel0", "", Archiver::kLhaLevel0, 0, 0},
                                           StepCase{"MadeLevel1", "", Archiver::kLhaLevel1, 1, 0},
                                           StepCase{"LharcLevel0", "lzh/lharc113/lh1.lzh", std::nullopt, 0, 0},
                                           StepCase{"LarcLevel0", "lzh/larc333/lz5.lzs", std::nullopt, 0, 0},
                                           StepCase{"Lha213Level1", "lzh/lha213/lh5.lzh", std::nullopt, 1, 0},
                                           StepCase{"Lha213Level1Stored", "lzh/lha213/lh0.lzh", std::nullopt, 1, 0},
                                           StepCase{"UnixLevel1", "lzh/lha_unix114i/h1_lh5.lzh", std::nullopt, 1, 0},
                                           // LHA for Unix adds 12 bytes (OS id "U", time, mode,
                                           // owner) to a level-0 header.
                                           StepCase{"UnixLevel0WithExtension", "lzh/lha_unix114i/h0_lh5.lzh",
                                                    std::nullopt, 0, 12},
                                           StepCase{"SelfExtractingLevel0", "lzh/lha255e/sfx.exe", std::nullopt, 0, 0}),
                         testsupport::CaseName());

// Damage to the header behind the first of two entries ends the listing
// with the first.
struct LhaDamageCase {
  std::string name;
  Archiver archiver;
  std::size_t offset;  // in the second header
  // Overwrites as many bytes as it holds. A value with a zero byte needs the s suffix, as a plain
  // literal would be cut off at that byte.
  std::string bytes;
  // Compared as a whole, reason and check text, so rewording a check in the reader means changing
  // it here too.
  ListingEnd end;
};

class LhaDamageTest : public ::testing::TestWithParam<LhaDamageCase> {};

TEST_P(LhaDamageTest, EndsTheListing) {
  const LhaDamageCase& c = GetParam();
  TempDirectory directory;
  const std::vector<SourceFile> files = {{"FIRST.TXT", std::string(900, 'f')}, {"SECOND.TXT", std::string(800, 's')}};
  archive_testing::WriteTree(directory.path(), files);
  KELVANE_MAKE_ARCHIVE_OR_SKIP(c.archiver, directory.path(), "TWO.LZH", archive_testing::PathsOf(files));
  const fs::path archive = directory / "TWO.LZH";
  const ArchiveRegistry registry = MakeStandardRegistry();
  archive_testing::DetectedFile detected(registry, archive.string());
  Archive* reader = detected.reader;
  ASSERT_NE(reader, nullptr);
  reader->FindFirst();
  // After FindFirst the reading position is the start of the second header, taken while the
  // archive is still intact.
  const std::size_t second = static_cast<std::size_t>(reader->reading_position());

  std::string bytes = ReadBytes(archive);
  // The replacement is as long as what it replaces, so nothing behind it shifts and the first
  // entry stays whole.
  bytes.replace(second + c.offset, c.bytes.size(), c.bytes);
  WriteBytes(directory / "BAD.LZH", bytes);
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, (directory / "BAD.LZH").string());
  ASSERT_TRUE(listing.has_value());
  // Damage does not make the listing fail: the entry read before it is kept. Entries are numbered
  // from 1, and the count is asserted before entry 1 is used.
  ASSERT_EQ(listing->count(), 1);
  EXPECT_EQ(listing->entry(1).full_name, "FIRST.TXT");
  EXPECT_EQ(listing->listing_end(), c.end);
}

// Each patch must get past the checks that come before its own. The end mark needs its run of
// zeros because a zero size byte with the method id left intact would end as a damaged header. For
// the 10 letters of SECOND.TXT, size byte 14h gives 20 + 2 = 22 against 34 at level 0, and 1Eh
// gives 32 against 37 at level 1. At level 2, 19h is 25, one below the least size, and offset 24
// holds the first extended header's size.
INSTANTIATE_TEST_SUITE_P(
    Damages, LhaDamageTest,
    ::testing::Values(
        // The end mark followed by more bytes (padding, data of another
        // program) is still the end.
        LhaDamageCase{"EndMarkBeforeMoreBytes",
                      Archiver::kLhaLevel0,
                      0,
                      "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s,
                      {EndReason::kEndOfArchive, {}}},
        LhaDamageCase{"NoMethodId", Archiver::kLhaLevel0, 2, "-xx5-", {EndReason::kDamagedHeader, "no method id"}},
        LhaDamageCase{"HeaderSizeBelowItsName",
                      Archiver::kLhaLevel0,
                      0,
                      "\x14",
                      {EndReason::kDamagedHeader, "header size below its fields"}},
        LhaDamageCase{"LevelOneHeaderSizeWithoutItsAddition",
                      Archiver::kLhaLevel1,
                      0,
                      "\x1E",
                      {EndReason::kDamagedHeader, "header size below its fields"}},
        LhaDamageCase{
            "UnknownLevel", Archiver::kLhaLevel1, 20, "\x03", {EndReason::kUnsupportedHeader, "header level above 2"}},
        // Level 2: the extended headers must lie inside the header.
        LhaDamageCase{"Level2HeaderTooShort",
                      Archiver::kLhaLevel2,
                      0,
                      "\x19\x00"s,
                      {EndReason::kDamagedHeader, "level-2 header size below 26"}},
        LhaDamageCase{"Level2ExtensionBeyondTheHeader",
                      Archiver::kLhaLevel2,
                      24,
                      "\xFF\x00"s,
                      {EndReason::kDamagedHeader, "extended header beyond the header"}},
        LhaDamageCase{"Level2ExtensionTooShort",
                      Archiver::kLhaLevel2,
                      24,
                      "\x02\x00"s,
                      {EndReason::kDamagedHeader, "extended header shorter than 3 bytes"}}),
    testsupport::CaseName());

}  // namespace
}  // namespace kelvane
