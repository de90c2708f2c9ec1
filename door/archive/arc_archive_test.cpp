#include "door/archive/arc_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/archive/archive_listing.h"
#include "door/archive/testing/archivers.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/listing_checks.h"
#include "door/archive/testing/tool_runner.h"
#include "testsupport/case_names.h"

namespace kelvane {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using namespace std::string_literals;
using archive_testing::Archiver;
using archive_testing::ReadBytes;
using archive_testing::SourceFile;
using archive_testing::TempDirectory;
using archive_testing::WriteBytes;

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An ARC header and its data as ARC writes them: the 29-byte form, or the
// 25-byte form of method 1 that has no original size.
std::string ArcEntry(std::uint8_t method, std::string name, const std::string& data) {
  std::string entry = "\x1A"s;
  entry += static_cast<char>(method);
  name.resize(13, '\0');
  entry += name;
  PutLe(entry, static_cast<std::uint32_t>(data.size()), 4);
  PutLe(entry, 0x5A8C, 2);  // date
  PutLe(entry, 0x6000, 2);  // time
  PutLe(entry, archive_testing::Crc16(data), 2);
  if (method != 1) PutLe(entry, static_cast<std::uint32_t>(data.size()), 4);
  return entry + data;
}

const std::string kEndMarker = "\x1A\x00"s;
const ListingEnd kEndOfArchive{EndReason::kEndOfArchive, {}};

struct Listed {
  std::string name;
  std::int32_t size;
  bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& listed, std::ostream* out) {
  *out << "{" << listed.name << ", " << listed.size << "}";
}

struct HandmadeCase {
  std::string name;
  std::string bytes;
  std::vector<Listed> listed;
  ListingEnd end;
  bool lsar_agrees = true;  // false for damage that lsar reads its own way
};

class ArcHandmadeTest : public ::testing::TestWithParam<HandmadeCase> {};

TEST_P(ArcHandmadeTest, ListsWhatTheHeadersHold) {
  TempDirectory directory;
  WriteBytes(directory / "HAND.ARC", GetParam().bytes);
  const ArchiveRegistry registry = MakeStandardRegistry();
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, (directory / "HAND.ARC").string());
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->reader().extractor_kind(), ExtractorKind::kArc);
  std::vector<Listed> listed;
  for (const ArchiveEntry& entry : listing->entries()) listed.push_back({entry.full_name, entry.uncompressed_size});
  EXPECT_EQ(listed, GetParam().listed);
  EXPECT_EQ(listing->listing_end(), GetParam().end);
  if (GetParam().lsar_agrees) archive_testing::ExpectListingAgreesWithLsar(directory / "HAND.ARC", *listing);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ArcHandmadeTest,
    ::testing::Values(
        // lsar does not take a file this short for an archive.
        HandmadeCase{"OnlyTheEndMarker", kEndMarker, {}, kEndOfArchive, false},
        // The oldest stored method has a 25-byte header; the next header
        // follows its data.
        HandmadeCase{"OldStoredMethod",
                     ArcEntry(1, "OLD.TXT", "stored by ARC 1\r\n") + ArcEntry(2, "NEW.TXT", "stored\r\n") + kEndMarker,
                     {{"OLD.TXT", 17}, {"NEW.TXT", 8}},
                     kEndOfArchive},
        // A name of all 13 bytes has no NUL; it is read whole (lsar reads
        // 12, the most a DOS name has).
        HandmadeCase{"NameOfThirteenBytes",
                     ArcEntry(2, "ABCDEFGHIJKLM", "x") + kEndMarker,
                     {{"ABCDEFGHIJKLM", 1}},
                     kEndOfArchive,
                     false},
        // Nothing behind the end marker is read, and a header without its
        // marker ends the archive.
        HandmadeCase{"BytesBehindTheEndMarker",
                     ArcEntry(2, "A.TXT", "a") + kEndMarker + ArcEntry(2, "B.TXT", "b") + kEndMarker,
                     {{"A.TXT", 1}},
                     kEndOfArchive},
        HandmadeCase{"HeaderWithoutMarker",
                     ArcEntry(2, "A.TXT", "a") + "X" + ArcEntry(2, "B.TXT", "b").substr(1) + kEndMarker,
                     {{"A.TXT", 1}},
                     {EndReason::kDamagedHeader, "no header marker"},
                     false},
        HandmadeCase{"NoEndMarker",
                     ArcEntry(2, "A.TXT", "a") + ArcEntry(8, "B.TXT", "bb"),
                     {{"A.TXT", 1}, {"B.TXT", 2}},
                     {EndReason::kNoEndMark, {}}},
        // Bytes that end inside a header, or inside the data of the entry
        // before the next one.
        HandmadeCase{"CutInsideAHeader",
                     ArcEntry(2, "A.TXT", "a") + ArcEntry(2, "B.TXT", "b").substr(0, 20),
                     {{"A.TXT", 1}},
                     {EndReason::kTruncatedHeader, "header"},
                     false},
        HandmadeCase{"CutInsideTheData",
                     ArcEntry(2, "A.TXT", "a") + ArcEntry(2, "B.TXT", "bbbb").substr(0, 31),
                     {{"A.TXT", 1}, {"B.TXT", 4}},
                     {EndReason::kTruncatedData, {}},
                     false}),
    testsupport::CaseName());

}  // namespace
}  // namespace kelvane
