/*
 * Checks which names RarArchive lists from handmade archives and how its walk ends. Local builders
 * make the blocks that need special bytes: an unknown type with data, a head with an arbitrary
 * size, a header with 64-bit sizes. The table strings these together with two ordinary files, and
 * one parameterised test writes each row to disk, lists it through the standard registry and
 * compares names and end. Several rows keep kFileB behind the bad block, so that a walk going on
 * past it would show up as an extra name.
 */
#include "door/archive/rar_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/archive/archive_listing.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/listing_checks.h"
#include "door/archive/testing/tool_runner.h"
#include "testsupport/case_names.h"

namespace kelvane {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using namespace std::string_literals;
using archive_testing::kRarMarker;
using archive_testing::RarArchiveHeader;
using archive_testing::RarBlock;
using archive_testing::RarCommentBlock;
using archive_testing::RarEndBlock;
using archive_testing::RarStoredFile;
using archive_testing::RarSubBlock;
using archive_testing::TempDirectory;
using archive_testing::WriteBytes;

const std::string kStart = std::string(kRarMarker) + RarArchiveHeader();
const std::string kFileA = RarStoredFile("A.TXT", "first file\r\n");
// The backslash is expected back unchanged in the full name.
const std::string kFileB = RarStoredFile("DIR\\B.TXT", "second file\r\n");

// A block of a type the reader does not know, flagged as carrying data.
std::string LongBlock(std::uint8_t type, const std::string& data) {
  // The data size as four bytes, lowest first, which the reader takes from offset 7, right behind
  // the block head. The 24 bytes of data in BlocksWithData give 18 00 00 00.
  std::string size;
  for (int i = 0; i < 4; ++i) size += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
  // 0x8000 is the flag that makes the reader add this size to the head size. Without it the walk
  // would go on inside the data.
  return RarBlock(type, 0x8000, size, data);
}

// A block head with any head size, its CRC left 0.
std::string RawHead(std::uint8_t type, std::uint16_t flags, std::uint16_t head_size) {
  // The s suffix keeps the two NUL bytes; as a plain literal the string would be empty and every
  // field would sit two bytes too early. The reader does not compare the CRC, so 0 reaches the
  // size checks. A head size of 20 is written as 14 00.
  std::string head = "\0\0"s;
  head += static_cast<char>(type);
  head += static_cast<char>(flags & 0xFF);
  head += static_cast<char>(flags >> 8);
  head += static_cast<char>(head_size & 0xFF);
  head += static_cast<char>(head_size >> 8);
  return head;
}

// A file header of a file of 4 GB or more: the high words of the sizes
// stand in front of the name.
std::string LargeFileHeader(const std::string& name, std::uint32_t high_packed_size, const std::string& content) {
  // Takes an ordinary header apart: 7 bytes of block head are dropped and the 25 bytes at offsets
  // 7 to 31 kept. The high words then fill 32 to 39 and the name starts at 40, where the reader
  // looks for it when the large file flag is set.
  const std::string small = RarStoredFile(name, content);
  std::string head = small.substr(7, 25);  // the sizes, CRC, time, versions, name size, attributes
  // A high word of 1 adds 4294967296 bytes to the packed size, 0 leaves it at the content's
  // length.
  for (int i = 0; i < 4; ++i) head += static_cast<char>((high_packed_size >> (8 * i)) & 0xFF);
  head += "\0\0\0\0"s;  // high unpacked size
  head += name;
  // 0x8100 joins the long block flag 0x8000 and the large file flag 0x0100. A new block is built
  // because the head has grown by 8 bytes.
  return RarBlock(0x74, 0x8100, head, content);
}

// Only names are compared here, not sizes or CRCs, and in archive order.
struct RarCase {
  std::string name;
  std::string bytes;
  std::vector<std::string> listed;
  ListingEnd end;
  bool lsar_agrees = true;  // false for damage that lsar reads its own way
};

class RarHandmadeTest : public ::testing::TestWithParam<RarCase> {};

TEST_P(RarHandmadeTest, ListsOnlyTheFileHeaders) {
  TempDirectory directory;
  WriteBytes(directory / "HAND.RAR", GetParam().bytes);
  const ArchiveRegistry registry = MakeStandardRegistry();
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, (directory / "HAND.RAR").string());
  // A listing is expected from damaged and encrypted rows as well, since detection looks at the
  // marker alone.
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->reader().extractor_kind(), ExtractorKind::kRar);
  std::vector<std::string> listed;
  for (const ArchiveEntry& entry : listing->entries()) listed.push_back(entry.full_name);
  EXPECT_EQ(listed, GetParam().listed);
  // Compares the reason together with its text, which separates rows such as TruncatedBlockHead
  // and TruncatedFileHeader that list the same file.
  EXPECT_EQ(listing->listing_end(), GetParam().end);
  if (GetParam().lsar_agrees) archive_testing::ExpectListingAgreesWithLsar(directory / "HAND.RAR", *listing);
}

const std::vector<std::string> kBoth = {"A.TXT", "DIR\\B.TXT"};
const ListingEnd kEndBlock{EndReason::kEndOfArchive, {}};

// The cut rows stop just short of what the reader needs: 5 of 7 block head bytes, 20 of 32 file
// header bytes, and 9 of the 11 that reach the end of the data size. A head size of 0 ends as no
// progress, 1 to 6 as damage. In DirectoryAndEmptyFile the 28 bytes are 25 of fields and the 3 of
// DIR; the reader tests no directory flag, but both entries have size 0 and neither may be listed.
// HUGE.DAT is missing from its own row because the position behind its data is out of reach.
INSTANTIATE_TEST_SUITE_P(
    Archives, RarHandmadeTest,
    ::testing::Values(RarCase{"Plain", kStart + kFileA + kFileB + RarEndBlock(), kBoth, kEndBlock},
                      RarCase{"WithoutEndBlock", kStart + kFileA + kFileB, kBoth, {EndReason::kNoEndMark, {}}},
                      // An archive comment of RAR 2 (inside its head) and of RAR 3 (a
                      // sub-block with data), and a block of unknown type with data.
                      RarCase{"CommentBlock",
                              kStart + RarCommentBlock("A comment for the archive.") + kFileA + kFileB + RarEndBlock(),
                              kBoth, kEndBlock},
                      RarCase{"CommentSubBlock",
                              kStart + RarSubBlock("CMT", "Comment\r\n") + kFileA + kFileB + RarEndBlock(), kBoth,
                              kEndBlock},
                      RarCase{"BlocksWithData",
                              kStart + kFileA + LongBlock(0x77, "old style sub-block data") +
                                  RarSubBlock("RR", std::string(600, 'r')) + kFileB + RarEndBlock(),
                              kBoth, kEndBlock},
                      RarCase{"DirectoryAndEmptyFile",
                              kStart + RarBlock(0x74, 0x80E0, RarStoredFile("DIR", "").substr(7, 28)) +
                                  RarStoredFile("E.TXT", "") + kFileA + RarEndBlock(),
                              {"A.TXT"},
                              kEndBlock},
                      // A Unicode name follows the NUL behind the plain one.
                      RarCase{"UnicodeName",
                              kStart + RarStoredFile("PLAIN.TXT\0\x01\x02\x03"s, "data") + RarEndBlock(),
                              {"PLAIN.TXT"},
                              kEndBlock,
                              false},
                      RarCase{"LargeFileFlagWithSmallSizes",
                              kStart + LargeFileHeader("BIG.DAT", 0, "big data") + kFileA + RarEndBlock(),
                              {"BIG.DAT", "A.TXT"},
                              kEndBlock},
                      // Damage: the walk ends with the files before it.
                      RarCase{"HeadSizeZero",
                              kStart + kFileA + RawHead(0x7A, 0, 0) + kFileB + RarEndBlock(),
                              {"A.TXT"},
                              {EndReason::kNoProgress, "head size 0"},
                              false},
                      RarCase{"HeadSizeBelowTheBlockHead",
                              kStart + kFileA + RawHead(0x7A, 0, 6) + kFileB + RarEndBlock(),
                              {"A.TXT"},
                              {EndReason::kDamagedHeader, "head size below the block head"},
                              false},
                      RarCase{"FileHeadTooShort",
                              kStart + kFileA + RawHead(0x74, 0x8000, 20) + std::string(40, 'x') + kFileB,
                              {"A.TXT"},
                              {EndReason::kDamagedHeader, "file head size below its fields"},
                              false},
                      RarCase{"SizeBeyond2Gb",
                              kStart + kFileA + LargeFileHeader("HUGE.DAT", 1, "") + kFileB + RarEndBlock(),
                              {"A.TXT"},
                              {EndReason::kBeyondReach, {}},
                              false},
                      RarCase{"TruncatedBlockHead",
                              kStart + kFileA + kFileB.substr(0, 5),
                              {"A.TXT"},
                              {EndReason::kTruncatedHeader, "block head"},
                              false},
                      RarCase{"TruncatedFileHeader",
                              kStart + kFileA + kFileB.substr(0, 20),
                              {"A.TXT"},
                              {EndReason::kTruncatedHeader, "file header"},
                              false},
                      RarCase{"TruncatedBlockDataSize",
                              kStart + kFileA + LongBlock(0x77, "data").substr(0, 9),
                              {"A.TXT"},
                              {EndReason::kTruncatedHeader, "block data size"},
                              false},
                      RarCase{"NothingBehindTheEndBlock",
                              kStart + kFileA + RarEndBlock() + kFileB + RarEndBlock(),
                              {"A.TXT"},
                              kEndBlock,
                              false},
                      RarCase{"EncryptedHeads",
                              std::string(kRarMarker) + RarArchiveHeader(0x0080) + kFileA + RarEndBlock(),
                              {},
                              {EndReason::kEncryptedHeaders, {}},
                              false}),
    testsupport::CaseName());

}  // namespace
}  // namespace kelvane
