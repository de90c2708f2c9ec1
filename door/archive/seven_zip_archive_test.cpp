/*
 * Lists 7z archives that the installed 7zz makes from a small tree and compares the outcome with
 * the tree itself. One fixture repeats its tests for each archiver setting and lists the archive
 * from disk. The other reads the archive into a string, so that tests can cut or change its bytes
 * before listing them from memory. Both list through CreateArchiveListing with the standard
 * registry. Every test is skipped where 7zz is missing.
 */
#include "door/archive/seven_zip_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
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
using archive_testing::Archiver;
using archive_testing::SourceFile;
using archive_testing::TempDirectory;

const std::string kCafe = "DOCS/caf\xC3\xA9.txt";

// Eight items: two directories, marked by a trailing slash, one empty file and five files with
// data. The tests' counts rest on this: 5 listed entries, 8 files in the header. The tree is built
// once and shared by the tests.
const std::vector<SourceFile>& Tree() {
  static const std::vector<SourceFile> tree = {
      {"README.TXT", "Kelvane test archive.\r\n" + std::string(400, '=') + "\r\n"},
      {"DOCS/", ""},
      {"DOCS/READ.ME", "Read me first.\r\n"},
      {"DOCS/DEEP/", ""},
      {"DOCS/DEEP/NESTED.DAT", archive_testing::NoiseBytes(700, 1)},
      {kCafe, "Caf\xC3\xA9 au lait\n"},
      {"EMPTY.TXT", ""},
      {"NOISE.BIN", archive_testing::NoiseBytes(20000, 2)},
  };
  return tree;
}

using Listed = std::tuple<std::string, std::int32_t, std::string>;

class SevenZipArchiverTest : public ::testing::TestWithParam<Archiver> {
 protected:
  // Gives no listing when 7zz is missing, when the archiver fails or when no reader takes the
  // archive. made_ holds the archiver's complaint and is empty on success, so the tests print it
  // with a failed assertion.
  std::optional<ArchiveListing> Make(const std::vector<SourceFile>& files,
                                     const std::vector<std::string>& switches = {}) {
    if (!archive_testing::ToolInstalled("7zz")) return std::nullopt;
    archive_testing::WriteTree(directory_.path(), files);
    made_ = archive_testing::RunArchiver(GetParam(), directory_.path(), "TEST.7Z", archive_testing::PathsOf(files),
                                         switches);
    if (!made_.empty()) return std::nullopt;
    return CreateArchiveListing(registry_, Archive().string());
  }
  fs::path Archive() const { return directory_ / "TEST.7Z"; }

  TempDirectory directory_;
  ArchiveRegistry registry_ = MakeStandardRegistry();
  std::string made_;
};

// A macro, because GTEST_SKIP returns from the function it stands in: inside Make it would not end
// the test.
#define SKIP_WITHOUT_7ZZ() \
  if (!archive_testing::ToolInstalled("7zz")) GTEST_SKIP() << "7zz is not installed (tools/deps.sh test installs it)"

TEST_P(SevenZipArchiverTest, ListsEveryNonEmptyFileWithItsSizeAndCrc) {
  SKIP_WITHOUT_7ZZ();
  const std::optional<ArchiveListing> listing = Make(Tree());
  ASSERT_TRUE(listing.has_value()) << made_;
  EXPECT_EQ(listing->reader().extractor_kind(), ExtractorKind::kSevenZip);
  std::vector<Listed> expected;
  for (const SourceFile& file : Tree()) {
    if (file.path.back() == '/' || file.content.empty()) continue;
    expected.emplace_back(file.path, static_cast<std::int32_t>(file.content.size()),
                          CrcText32(archive_testing::Crc32(file.content)));
  }
  std::vector<Listed> listed;
  std::int64_t packed = 0;
  for (const ArchiveEntry& entry : listing->entries()) {
    listed.emplace_back(entry.full_name, entry.uncompressed_size, entry.crc_text);
    // Files packed together share one packed size, which the reader puts on the first of them, so
    // the sum counts no folder twice.
    packed += entry.compressed_size;
    if (entry.full_name == kCafe) {
      // The UTF-8 pair C3 A9 becomes the single byte 82, which is the same letter in DOS code page
      // 437.
      EXPECT_EQ(entry.display_name, "DOCS/caf\x82.txt");
      // The eight characters are padded with four blanks to the 12 of an 8.3 name.
      EXPECT_EQ(entry.short_name, "caf\x82.txt    ");
    }
  }
  // An archiver may store the files in an order other than the tree's, so both sides are sorted.
  std::sort(expected.begin(), expected.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, expected);
  // The packed sizes add up to the packed data in front of the header.
  EXPECT_GT(packed, 0);
  EXPECT_LT(packed, static_cast<std::int64_t>(fs::file_size(Archive())));
  archive_testing::ExpectListingAgreesWithLsar(Archive(), *listing);
}

// Files without data are directories unless marked as empty files.
TEST_P(SevenZipArchiverTest, TheHeaderTellsDirectoriesFromEmptyFiles) {
  SKIP_WITHOUT_7ZZ();
  ASSERT_TRUE(Make(Tree()).has_value()) << made_;
  // Reads the header directly, since the listing drops the entries this test is about.
  ArchiveFile file(Archive().string());
  const SevenZipHeader header = ReadSevenZipHeader(file);
  EXPECT_EQ(header.failure, std::nullopt);
  std::vector<std::string> directories;
  std::vector<std::string> empty_files;
  for (const SevenZipFile& entry : header.files) {
    if (entry.directory) directories.push_back(entry.name);
    if (!entry.directory && entry.size == 0) empty_files.push_back(entry.name);
  }
  std::sort(directories.begin(), directories.end());
  EXPECT_EQ(directories, (std::vector<std::string>{"DOCS", "DOCS/DEEP"}));
  EXPECT_EQ(empty_files, std::vector<std::string>{"EMPTY.TXT"});
  EXPECT_EQ(header.files.size(), 8u);
}

TEST_P(SevenZipArchiverTest, A1000EntryArchiveListsItsFirst200Entries) {
  SKIP_WITHOUT_7ZZ();
  const std::optional<ArchiveListing> listing = Make(archive_testing::NumberedFiles(1000, "F"));
  ASSERT_TRUE(listing.has_value()) << made_;
  // The header holds all 1000 files; the listing stops at its own limit and gives that as its end.
  EXPECT_EQ(listing->count(), kMaxListedEntries);
  EXPECT_EQ(listing->listing_end(), (ListingEnd{EndReason::kListingFull, {}}));
  archive_testing::ExpectListingAgreesWithLsar(Archive(), *listing);
}

TEST_P(SevenZipArchiverTest, DirectoriesAndEmptyFilesGiveNoEntries) {
  SKIP_WITHOUT_7ZZ();
  const std::optional<ArchiveListing> listing = Make({{"D1/", ""}, {"D1/D2/", ""}, {"E1.TXT", ""}, {"D1/E2.TXT", ""}});
  ASSERT_TRUE(listing.has_value()) << made_;
  EXPECT_EQ(listing->count(), 0);
  archive_testing::ExpectListingAgreesWithLsar(Archive(), *listing);
}

INSTANTIATE_TEST_SUITE_P(Archivers, SevenZipArchiverTest,
                         ::testing::Values(Archiver::kSevenZip, Archiver::kSevenZipStored, Archiver::kSevenZipNonSolid,
                                           Archiver::kSevenZipLzma, Archiver::kSevenZipPlainHeader),
                         [](const auto& info) {
                           std::string name(archive_testing::ArchiverName(info.param));
                           // gtest takes letters, digits and underscores in a test name, so other
                           // characters are dropped from the archiver's. The cast keeps isalnum
                           // from getting a negative char.
                           std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                           return name;
                         });

class SevenZipArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!archive_testing::ToolInstalled("7zz")) GTEST_SKIP() << "7zz is not installed (tools/deps.sh test installs it)";
    archive_testing::WriteTree(directory_.path(), Tree());
  }
  std::string MakeArchive(Archiver archiver, const std::vector<std::string>& switches = {}) {
    const std::string made = archive_testing::RunArchiver(archiver, directory_.path(), "TEST.7Z",
                                                          archive_testing::PathsOf(Tree()), switches);
    EXPECT_EQ(made, "");
    return archive_testing::ReadBytes(directory_ / "TEST.7Z");
  }
  // The listing of the bytes, and why it ended.
  std::pair<std::optional<ArchiveListing>, ListingEnd> List(const std::string& bytes) {
    MemorySource source(bytes);
    std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, source, "TEST.7Z");
    ListingEnd end;
    if (listing) end = listing->listing_end();
    return {std::move(listing), end};
  }

  TempDirectory directory_;
  ArchiveRegistry registry_ = MakeStandardRegistry();
};

TEST_F(SevenZipArchiveTest, EncryptedHeadersListNothing) {
  // -mhe=on encrypts the header as well as the data. The archive is still recognised, and the
  // reason for the empty list comes from the AES coder found in the encoded header.
  const auto [listing, end] = List(MakeArchive(Archiver::kSevenZip, {"-pSECRET", "-mhe=on"}));
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->count(), 0);
  EXPECT_EQ(end, (ListingEnd{EndReason::kEncryptedHeaders, "7z header"}));
}

// Parsing the main streams does not look at which coders they use, so names and sizes are read as
// usual: the 5 files with data.
TEST_F(SevenZipArchiveTest, EncryptedDataWithAPlainHeaderIsListed) {
  const auto [listing, end] = List(MakeArchive(Archiver::kSevenZip, {"-pSECRET"}));
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(end, (ListingEnd{EndReason::kEndOfArchive, {}}));
  EXPECT_EQ(listing->count(), 5);
}

// The header is at the end: every cut loses it and lists nothing, as a
// header cut short, and never more than the archive holds.
TEST_F(SevenZipArchiveTest, ACutArchiveListsNothingAndSaysWhy) {
  const std::string whole = MakeArchive(Archiver::kSevenZip);
  // Starts after the six signature bytes. Each step is a seventh of what is left, but at least 1:
  // an archive of 706 bytes is cut at 6, 106, 191 and so on, and one byte at a time near the end,
  // until a single byte is missing.
  for (std::size_t cut = 6; cut < whole.size(); cut += std::max<std::size_t>(1, (whole.size() - cut) / 7)) {
    SCOPED_TRACE(cut);
    const auto [listing, end] = List(whole.substr(0, cut));
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(listing->count(), 0);
    EXPECT_EQ(end.reason, EndReason::kTruncatedHeader) << end.Text();
  }
}

// A packed header whose LZMA properties claim a 4 GB dictionary unpacks
// with one no larger than the header.
TEST_F(SevenZipArchiveTest, AHugeDictionaryInTheHeadersPropertiesIsNotReserved) {
  std::string bytes = MakeArchive(Archiver::kSevenZip);
  // The encoded header's coder: id 03 01 01 (LZMA) with 5 bytes of
  // properties, the dictionary size in the last four.
  const std::size_t coder = bytes.rfind(std::string("\x23\x03\x01\x01\x05", 5));
  ASSERT_NE(coder, std::string::npos);
  // The flags byte, three id bytes, the size byte and the first property byte come before the
  // dictionary size: 1 + 3 + 1 + 1 = 6. Four bytes replace four, so no offset in the archive
  // moves.
  bytes.replace(coder + 6, 4, "\xFF\xFF\xFF\xFF");
  const auto [listing, end] = List(bytes);
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(end, (ListingEnd{EndReason::kEndOfArchive, {}}));
  EXPECT_EQ(listing->count(), 5);
}

// The literal is given with its length because it holds a zero byte, which would end the string
// early. The header size at offset 20 is zero, so the reader returns an empty list without a
// failure.
TEST_F(SevenZipArchiveTest, AnArchiveOfNothingListsNothing) {
  // 7-Zip writes the signature header alone: no header at all.
  std::string empty = std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + std::string(24, '\0');
  const auto [listing, end] = List(empty);
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->count(), 0);
  EXPECT_EQ(end, (ListingEnd{EndReason::kEndOfArchive, {}}));
}

}  // namespace
}  // namespace kelvane
