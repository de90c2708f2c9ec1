/*
 * Checks which entries a RAR 5 archive lists and for what reason the listing ends. A table of
 * archives, put together block by block from shared pieces, goes through one parameterised test
 * that writes each to a file, lists it through the standard registry and has the result compared
 * with lsar. Two further tests work from memory: one sets a real archive at several offsets behind
 * a program stub, the other cuts a handmade archive at each length from its marker on. The cut
 * test computes its limits from the shared pieces, so a change to those reaches it too.
 */
#include "door/archive/rar5_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/archive/archive_listing.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/listing_checks.h"
#include "door/archive/testing/rar5_writer.h"
#include "door/archive/testing/tool_runner.h"
#include "testsupport/case_names.h"

namespace kelvane {
namespace {

using testsupport::PrintTo;

using namespace std::string_literals;
using archive_testing::kRar5Marker;
using archive_testing::Rar5Block;
using archive_testing::Rar5EncryptionHeader;
using archive_testing::Rar5EndBlock;
using archive_testing::Rar5File;
using archive_testing::Rar5FileSpec;
using archive_testing::Rar5MainHeader;
using archive_testing::Rar5ServiceHeader;
using archive_testing::Rar5Vint;
using archive_testing::TempDirectory;

// The size of this string is the offset of the first file block. Cases that need other main header
// flags start from the marker instead.
const std::string kStart = std::string(kRar5Marker) + Rar5MainHeader();
// The content is 12 bytes long. The cut test subtracts that 12 to find the end of the header, so
// another text needs another number there.
const std::string kFileA = Rar5File({"A.TXT", "first file\r\n"});
// 13 bytes of content, subtracted in the cut test in the same way. That test also finds this block
// by searching for its bytes, so it has to differ from kFileA.
const std::string kFileB = Rar5File({"dir/B.TXT", "second file\r\n"});

// The compared part of an entry, flattened so that whole lists can be checked with one ==, order
// included.
struct Listed {
  std::string name;
  std::string display_name;
  std::int32_t size;
  std::int32_t compressed;
  std::string crc;
  bool operator==(const Listed&) const = default;
};

// googletest finds this through the namespace of Listed when a comparison fails. The display name
// is not part of the text.
void PrintTo(const Listed& listed, std::ostream* out) {
  *out << "{" << listed.name << ", " << listed.size << ", " << listed.compressed << ", " << listed.crc << "}";
}

// Expects both sizes to be the content's length, as the handmade files are stored uncompressed:
// A.TXT gives 12 and 12. An empty display stands for a name that is displayed unchanged.
Listed FileOf(const std::string& name, const std::string& content, std::string display = {}) {
  return {name, display.empty() ? name : display, static_cast<std::int32_t>(content.size()),
          static_cast<std::int32_t>(content.size()), CrcText32(archive_testing::Crc32(content))};
}

struct Rar5Case {
  std::string name;
  std::string bytes;
  std::vector<Listed> listed;
  ListingEnd end;
  // Whole single archives keep the default; the cut, damaged, oversized, encrypted and split ones
  // set another value.
  archive_testing::LsarCheck lsar = archive_testing::LsarCheck::kFull;
};

class Rar5HandmadeTest : public ::testing::TestWithParam<Rar5Case> {};

TEST_P(Rar5HandmadeTest, ListsTheFileHeaders) {
  const Rar5Case& c = GetParam();
  // Declared ahead of the listing, so it is destroyed after it. The archive goes to disk because
  // both the registry and the lsar comparison are given its path.
  TempDirectory directory;
  const std::filesystem::path file = directory / "TEST.RAR";
  archive_testing::WriteBytes(file, c.bytes);
  const ArchiveRegistry registry = MakeStandardRegistry();
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, file.string());
  // Has to hold for EncryptedHeaders too, whose list is empty; the lines below dereference the
  // optional.
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->reader().extractor_kind(), ExtractorKind::kRar);
  std::vector<Listed> listed;
  for (const ArchiveEntry& entry : listing->entries()) {
    listed.push_back(
        {entry.full_name, entry.display_name, entry.uncompressed_size, entry.compressed_size, entry.crc_text});
  }
  EXPECT_EQ(listed, c.listed);
  // HeaderSizeZero and HeaderSizeTooLarge list the same single file, so only this check tells them
  // apart.
  EXPECT_EQ(listing->listing_end(), c.end);
  archive_testing::ExpectListingAgreesWithLsar(file, *listing, c.lsar);
}

// The é is the two bytes C3 A9 and the € the three bytes E2 82 AC. The full name keeps them; the
// display name has 82, the CP437 é, and a question mark.
const std::string kCafe = "caf\xC3\xA9 \xE2\x82\xAC.txt";  // "€" is not in CP437
const ListingEnd kEndBlock{EndReason::kEndOfArchive, {}};

// In the header size cases four zero bytes stand for the CRC and the bad size follows. Ten FF
// bytes all have the continuation bit set, and at 7 bits each they make 70 bits, more than 64 can
// hold. 0x80000000 is 2147483648, one more than a signed 32-bit position can reach.
// NameBeyondItsHeader claims 200 name bytes and holds 5. Where kFileB follows the damage, a walk
// that went on would list it. googletest needs case names that are unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Archives, Rar5HandmadeTest,
    ::testing::Values(
        Rar5Case{"TwoFiles",
                 kStart + kFileA + kFileB + Rar5EndBlock(),
                 {FileOf("A.TXT", "first file\r\n"), FileOf("dir/B.TXT", "second file\r\n")},
                 kEndBlock},
        // A comment and a quick-open record are service headers with data.
        Rar5Case{"ServiceHeadersArePassedOver",
                 kStart + Rar5ServiceHeader("CMT", "an archive comment") + kFileA +
                     Rar5ServiceHeader("QO", std::string(300, 'q')) + kFileB + Rar5EndBlock(),
                 {FileOf("A.TXT", "first file\r\n"), FileOf("dir/B.TXT", "second file\r\n")},
                 kEndBlock},
        Rar5Case{"DirectoriesAndEmptyFilesAreNotListed",
                 kStart + Rar5File({"dir", "", true}) + Rar5File({"dir/EMPTY.TXT", ""}) + kFileB + Rar5EndBlock(),
                 {FileOf("dir/B.TXT", "second file\r\n")},
                 kEndBlock},
        Rar5Case{"Utf8Names",
                 kStart + Rar5File({kCafe, "au lait\n"}) + Rar5EndBlock(),
                 {FileOf(kCafe, "au lait\n", "caf\x82 ?.txt")},
                 kEndBlock},
        Rar5Case{"WithoutCrc",
                 kStart + Rar5File({"NOCRC.TXT", "no crc\n", false, false}) + Rar5EndBlock(),
                 {{"NOCRC.TXT", "NOCRC.TXT", 7, 7, "        "}},
                 kEndBlock},
        Rar5Case{
            "Solid",
            std::string(kRar5Marker) + Rar5MainHeader(archive_testing::kRar5Solid) + kFileA + kFileB + Rar5EndBlock(),
            {FileOf("A.TXT", "first file\r\n"), FileOf("dir/B.TXT", "second file\r\n")},
            kEndBlock},
        // The first volume of a set: the file goes on in the next one.
        Rar5Case{"FirstVolume",
                 std::string(kRar5Marker) + Rar5MainHeader(archive_testing::kRar5Volume) + kFileA +
                     Rar5File({"SPLIT.BIN", "the first part", false, true, 0x0010}) + Rar5Block(5, 0, Rar5Vint(1)),
                 {FileOf("A.TXT", "first file\r\n"), FileOf("SPLIT.BIN", "the first part")},
                 kEndBlock,
                 archive_testing::LsarCheck::kNone},
        // Encrypted headers: recognised, nothing can be listed.
        Rar5Case{"EncryptedHeaders",
                 std::string(kRar5Marker) + Rar5EncryptionHeader() + std::string(200, '\x3C'),
                 {},
                 {EndReason::kEncryptedHeaders, {}},
                 archive_testing::LsarCheck::kMayFail},
        // No end block: the files whose headers are whole.
        Rar5Case{"WithoutEnd",
                 kStart + kFileA + kFileB.substr(0, 10),
                 {FileOf("A.TXT", "first file\r\n")},
                 {EndReason::kTruncatedHeader, "file fields"},
                 archive_testing::LsarCheck::kMayFail},
        // A header size of 0 or beyond 2 MB ends the walk.
        Rar5Case{"HeaderSizeZero",
                 kStart + kFileA + "\0\0\0\0\0"s + kFileB,
                 {FileOf("A.TXT", "first file\r\n")},
                 {EndReason::kDamagedHeader, "header size 0"},
                 archive_testing::LsarCheck::kNone},
        Rar5Case{"HeaderSizeTooLarge",
                 kStart + kFileA + "\0\0\0\0"s + Rar5Vint(3 * 1024 * 1024) + kFileB,
                 {FileOf("A.TXT", "first file\r\n")},
                 {EndReason::kDamagedHeader, "header size beyond 2 MB"},
                 archive_testing::LsarCheck::kMayFail},
        // A name said to be longer than its header.
        Rar5Case{"NameBeyondItsHeader",
                 kStart + kFileA +
                     Rar5Block(2, 0,
                               Rar5Vint(0) + Rar5Vint(5) + Rar5Vint(0x20) + Rar5Vint(0) + Rar5Vint(0) + Rar5Vint(200) +
                                   "X.TXT"),
                 {FileOf("A.TXT", "first file\r\n")},
                 {EndReason::kDamagedHeader, "name beyond its header"},
                 archive_testing::LsarCheck::kMayFail},
        Rar5Case{"HeaderSizeBeyond64Bits",
                 kStart + kFileA + "\0\0\0\0"s + std::string(10, '\xFF') + kFileB,
                 {FileOf("A.TXT", "first file\r\n")},
                 {EndReason::kDamagedHeader, "header size beyond 64 bits"},
                 archive_testing::LsarCheck::kNone},
        // A service header with the data-area flag whose data size (given
        // as its fields) is 2 GB.
        Rar5Case{"DataBeyond2Gb",
                 kStart + kFileA + Rar5Block(3, 0x0002, Rar5Vint(0x80000000u)) + kFileB,
                 {FileOf("A.TXT", "first file\r\n")},
                 {EndReason::kBeyondReach, "data size"},
                 archive_testing::LsarCheck::kNone}),
    testsupport::CaseName());

// The real-world RAR 5 archive, and the same behind a DOS program stub
// inside and outside the window of RAR's self-extractors.
TEST(Rar5ArchiveTest, SelfExtractingFormsAreFoundInTheirWindow) {
  // Stands ahead of the read below, which needs the shared fixture.
  KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES();
  const std::string archive = archive_testing::ReadBytes(archive_testing::FixturePath("rar/testfile.rar5.rar"));
  const ArchiveRegistry registry = MakeStandardRegistry();
  // The window is half open: 6000 is its first offset and 7499 its last, so each edge is tried
  // from both sides.
  for (const auto& [offset, found] :
       std::vector<std::pair<std::size_t, bool>>{{6000, true}, {7499, true}, {5999, false}, {7500, false}}) {
    SCOPED_TRACE(offset);
    const std::string program = archive_testing::MakeSfx(archive, offset);
    MemorySource source(program);
    Archive* reader = DetectArchive(registry, source, "SFX.EXE");
    ASSERT_EQ(reader != nullptr, found);
    if (!found) continue;
    // Detection alone has to leave the reader at the marker, behind the stub, since the walk
    // starts from there.
    EXPECT_EQ(reader->reading_position(), static_cast<std::int32_t>(offset));
    const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, source, "SFX.EXE");
    ASSERT_TRUE(listing.has_value());
    // Entries are numbered from 1, so this count has to hold before entry(1) is asked for.
    ASSERT_EQ(listing->count(), 1);
    EXPECT_EQ(listing->entry(1).full_name, "testfile.txt");
    EXPECT_EQ(listing->entry(1).crc_text, "6EC18FFE");
  }
}

// Every cut of an archive lists no more than the whole one and never
// reads beyond what it holds; it ends as cut short, never as damage, a
// cut between blocks as an archive without its end block, and one that
// leaves the end block's type as the end.
TEST(Rar5ArchiveTest, EveryCutOfAnArchiveListsTheEntriesWhoseHeadersAreWhole) {
  const std::string whole = kStart + kFileA + kFileB + Rar5EndBlock();
  const std::size_t second = whole.find(kFileB);
  // The offsets at which one block is complete and no byte of the next is there: behind the
  // marker, the main header, file A and file B.
  const std::vector<std::size_t> between_blocks = {kRar5Marker.size(), kStart.size(), second, second + kFileB.size()};
  const std::size_t end_type_read = second + kFileB.size() + 6;  // the end block's CRC, size and type
  const ArchiveRegistry registry = MakeStandardRegistry();
  // Starts at the full marker, because each cut has to be recognised as an archive, and includes
  // whole.size(), the uncut archive.
  for (std::size_t cut = kRar5Marker.size(); cut <= whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::string bytes = whole.substr(0, cut);
    MemorySource source(bytes);
    const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, source, "CUT.RAR");
    ASSERT_TRUE(listing.has_value());
    // A file counts once its header is whole, even with its data cut off. Each limit is therefore
    // the end of the file block less its content, 12 bytes for A and 13 for B: one byte below the
    // first limit gives 0 entries, the limit itself gives 1.
    const std::size_t expected =
        cut < kStart.size() + kFileA.size() - 12 ? 0 : (cut < second + kFileB.size() - 13 ? 1 : 2);
    EXPECT_EQ(listing->count(), expected);
    const EndReason reason = listing->listing_end().reason;
    // The end block's type is readable from 6 bytes on: 4 of CRC, 1 of size, 1 of type. Cuts 1 to
    // 5 bytes into that block belong to the last branch.
    if (cut >= end_type_read) {
      EXPECT_EQ(reason, EndReason::kEndOfArchive);
    } else if (std::find(between_blocks.begin(), between_blocks.end(), cut) != between_blocks.end()) {
      EXPECT_EQ(reason, EndReason::kNoEndMark);
    } else {
      // Which of the two it is depends on whether the cut falls into a header or into a file's
      // data; both mean cut short, and damage would fail here.
      EXPECT_TRUE(reason == EndReason::kTruncatedHeader || reason == EndReason::kTruncatedData)
          << listing->listing_end().Text();
    }
  }
}

}  // namespace
}  // namespace kelvane
