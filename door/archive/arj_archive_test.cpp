#include "door/archive/arj_archive.h"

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
using archive_testing::ReadBytes;
using archive_testing::SourceFile;
using archive_testing::TempDirectory;
using archive_testing::WriteBytes;

// Where the parts of an ARJ header stand, for editing real archives.
struct ArjHeader {
  std::size_t start;
  std::size_t basic_size;
  std::size_t first_size;
  std::size_t extended_sizes;  // the offset of the extended-header chain's last (zero) size word
  std::size_t end;             // behind the header, where the data starts
};

std::size_t Le16At(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]) | (static_cast<std::uint8_t>(bytes[offset + 1]) << 8);
}

ArjHeader HeaderAt(const std::string& bytes, std::size_t start) {
  ArjHeader header{start, Le16At(bytes, start + 2), static_cast<std::uint8_t>(bytes[start + 4]), 0, 0};
  std::size_t at = start + 4 + header.basic_size + 4;
  while (Le16At(bytes, at) != 0) at += 2 + Le16At(bytes, at) + 4;
  header.extended_sizes = at;
  header.end = at + 2;
  return header;
}

// The main header and the file headers of an archive, in order.
std::vector<ArjHeader> Headers(const std::string& bytes) {
  std::vector<ArjHeader> headers = {HeaderAt(bytes, 0)};
  std::size_t at = headers.back().end;
  while (Le16At(bytes, at + 2) != 0) {
    headers.push_back(HeaderAt(bytes, at));
    const std::size_t compressed = Le16At(bytes, at + 16) | (Le16At(bytes, at + 18) << 16);
    at = headers.back().end + compressed;
  }
  return headers;
}

std::vector<std::string> Names(const ArchiveListing& listing) {
  std::vector<std::string> names;
  for (const ArchiveEntry& entry : listing.entries()) names.push_back(entry.full_name);
  return names;
}

class ArjArchiveTest : public ::testing::Test {
 protected:
  // Makes an archive of three files and returns its bytes (empty when arj
  // is missing: the test then skips).
  std::string MakeArchive() {
    if (!archive_testing::ToolInstalled("arj")) return {};
    archive_testing::WriteTree(directory_.path(), files_);
    if (!archive_testing::RunArchiver(Archiver::kArj, directory_.path(), "SET.ARJ", archive_testing::PathsOf(files_))
             .empty()) {
      return {};
    }
    return ReadBytes(directory_ / "SET.ARJ");
  }

  std::optional<ArchiveListing> ListBytes(const std::string& bytes) {
    WriteBytes(directory_ / "EDITED.ARJ", bytes);
    return CreateArchiveListing(registry_, (directory_ / "EDITED.ARJ").string());
  }

  const std::vector<SourceFile> files_ = {
      {"ONE.TXT", std::string(500, '1')}, {"SUB/TWO.TXT", std::string(600, '2')}, {"THREE.TXT", std::string(700, '3')}};
  const std::vector<std::string> names_ = {"ONE.TXT", "SUB/TWO.TXT", "THREE.TXT"};
  TempDirectory directory_;
  ArchiveRegistry registry_ = MakeStandardRegistry();
};

#define ARCHIVE_OR_SKIP(bytes)             \
  const std::string bytes = MakeArchive(); \
  if (bytes.empty()) GTEST_SKIP() << "arj is not installed (tools/deps.sh test)"

TEST_F(ArjArchiveTest, AnArchiveWithNoFilesGivesNoEntries) {
  ARCHIVE_OR_SKIP(bytes);
  const std::string empty = bytes.substr(0, Headers(bytes)[0].end) + "\x60\xEA\x00\x00"s;
  const std::optional<ArchiveListing> listing = ListBytes(empty);
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->reader().extractor_kind(), ExtractorKind::kArj);
  EXPECT_EQ(listing->count(), 0);
  EXPECT_EQ(listing->listing_end(), (ListingEnd{EndReason::kEndOfArchive, {}}));
  archive_testing::ExpectListingAgreesWithLsar(directory_ / "EDITED.ARJ", *listing);
}

// Extended headers (a size word, the data, a CRC) behind the main header
// or a file header are passed over.
class ArjExtendedHeaderTest : public ArjArchiveTest, public ::testing::WithParamInterface<std::vector<std::size_t>> {};

TEST_P(ArjExtendedHeaderTest, ArePassedOver) {
  ARCHIVE_OR_SKIP(bytes);
  const std::vector<ArjHeader> headers = Headers(bytes);
  ASSERT_EQ(headers.size(), 4u);
  std::string edited = bytes;
  // From the last header back, so that earlier offsets stay right.
  std::vector<std::size_t> which = GetParam();
  std::sort(which.rbegin(), which.rend());
  for (const std::size_t index : which) {
    edited.insert(headers[index].extended_sizes,
                  "\x06\x00"
                  "EXTRA!"
                  "\x01\x02\x03\x04"s);
  }
  const std::optional<ArchiveListing> listing = ListBytes(edited);
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(Names(*listing), names_);
  EXPECT_EQ(listing->listing_end(), (ListingEnd{EndReason::kEndOfArchive, {}}));
}

INSTANTIATE_TEST_SUITE_P(Headers, ArjExtendedHeaderTest,
                         ::testing::Values(std::vector<std::size_t>{0}, std::vector<std::size_t>{1},
                                           std::vector<std::size_t>{0, 1, 2, 3}),
                         // Named by the headers that get one: "Behind0", "Behind0123".
                         [](const auto& info) {
                           std::string name = "Behind";
                           for (const std::size_t index : info.param) name += std::to_string(index);
                           return name;
                         });

// A file header that cannot be a header ends the listing behind the entries
// before it.
struct DamageCase {
  std::string name;
  std::size_t offset;  // in the second file header
  std::string bytes;
  ListingEnd end;
};

class ArjDamageTest : public ArjArchiveTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ArjDamageTest, EndsTheListing) {
  ARCHIVE_OR_SKIP(bytes);
  std::string edited = bytes;
  edited.replace(Headers(bytes)[2].start + GetParam().offset, GetParam().bytes.size(), GetParam().bytes);
  const std::optional<ArchiveListing> listing = ListBytes(edited);
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(Names(*listing), std::vector<std::string>{"ONE.TXT"});
  EXPECT_EQ(listing->listing_end(), GetParam().end);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, ArjDamageTest,
    ::testing::Values(
        DamageCase{"WrongId", 0, "\x60\xEB", {EndReason::kDamagedHeader, "no header id"}},
        DamageCase{"EndMarker", 2, "\x00\x00"s, {EndReason::kEndOfArchive, {}}},
        DamageCase{"SizeOf2900", 2, "\x54\x0B", {EndReason::kDamagedHeader, "basic header size 2900 or more"}},
        DamageCase{
            "FirstPartBeyondTheHeader", 4, "\xF0", {EndReason::kDamagedHeader, "first part beyond the basic header"}},
        DamageCase{"FirstPartTooShort", 4, "\x10", {EndReason::kDamagedHeader, "first part shorter than 30 bytes"}}),
    testsupport::CaseName());

// Bytes that end inside the chain of extended-header sizes behind a basic
// header end the walk there: the header's data cannot be found.
TEST_F(ArjArchiveTest, BytesEndingInsideTheExtendedHeadersEndTheListing) {
  ARCHIVE_OR_SKIP(bytes);
  const std::optional<ArchiveListing> listing = ListBytes(bytes.substr(0, Headers(bytes)[2].end - 1));
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(Names(*listing), std::vector<std::string>{"ONE.TXT"});
  EXPECT_EQ(listing->listing_end(), (ListingEnd{EndReason::kTruncatedHeader, "extended headers"}));
}

TEST_F(ArjArchiveTest, TheNameIsFoundBehindAFirstPartOfAnyLength) {
  ARCHIVE_OR_SKIP(bytes);
  // ARJ 3 writes 46-byte first parts; ARJ 2 wrote 30 bytes, with the name
  // right behind. Shorten every file header's first part to 30 bytes.
  const std::vector<ArjHeader> headers = Headers(bytes);
  std::string edited = bytes;
  for (std::size_t i = headers.size() - 1; i >= 1; --i) {
    const ArjHeader& header = headers[i];
    ASSERT_GT(header.first_size, 30u);
    const std::size_t cut = header.first_size - 30;
    edited.erase(header.start + 4 + 30, cut);
    edited[header.start + 4] = 30;
    const std::size_t basic_size = header.basic_size - cut;
    edited[header.start + 2] = static_cast<char>(basic_size & 0xFF);
    edited[header.start + 3] = static_cast<char>(basic_size >> 8);
  }
  const std::optional<ArchiveListing> listing = ListBytes(edited);
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(Names(*listing), names_);
}

}  // namespace
}  // namespace kelvane
