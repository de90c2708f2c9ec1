/*
 * Checks that archives opened through the reader registry list the right names, sizes and CRCs,
 * stop for the right reason and agree with the lsar tool. The archives come from three places:
 * shared fixture files, real archivers run on files written to a temporary directory, and RAR
 * bytes put together in memory. For the first two groups of tests, CreateArchiveListing yields the
 * entries, Summary cuts them down to Listed values, and these are compared in order with the
 * expected list. FormatTest also goes below the listing and drives a reader directly through
 * FindFirst, FindNext and Prescan, comparing its position, end state and current entry. Parameter
 * rows choose the format, and a FormatTest row whose archiver is not installed is skipped, not
 * failed.
 */
#include "door/archive/archive_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "door/archive/arc_archive.h"
#include "door/archive/arj_archive.h"
#include "door/archive/lha_archive.h"
#include "door/archive/rar_archive.h"
#include "door/archive/seven_zip_archive.h"
#include "door/archive/testing/archivers.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/listing_checks.h"
#include "door/archive/testing/tool_runner.h"
#include "door/archive/zip_archive.h"
#include "testsupport/case_names.h"

namespace kelvane {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using namespace std::string_literals;
using archive_testing::Archiver;
using archive_testing::ExpectListingAgreesWithLsar;
using archive_testing::FixturePath;
using archive_testing::LsarCheck;
using archive_testing::SourceFile;
using archive_testing::TempDirectory;

// The part of an entry the tests compare. The defaulted equality lets whole vectors go into one
// EXPECT_EQ, so a missing, extra or misplaced entry fails as well as a wrong value.
struct Listed {
  std::string name;
  std::int32_t size;
  // CRC as the listing's text, not a number: eight hex digits for a 32-bit CRC, four digits and
  // four blanks for a 16-bit one, as in "B065    ". The blanks count in the comparison.
  std::string crc;
  bool operator==(const Listed&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Listed. Without it a failed comparison would print raw bytes.
void PrintTo(const Listed& listed, std::ostream* out) {
  *out << "{" << listed.name << ", " << listed.size << ", " << listed.crc << "}";
}

// Keeps the listing's own order and does not sort, so comparing two summaries also checks the
// order of the entries.
std::vector<Listed> Summary(const ArchiveListing& listing) {
  std::vector<Listed> summary;
  for (const ArchiveEntry& entry : listing.entries()) {
    summary.push_back({entry.full_name, entry.uncompressed_size, entry.crc_text});
  }
  return summary;
}

// The real-world archives of the shared fixtures, with what they list and
// why their listing ends.
struct FixtureCase {
  // Path below the fixture root, with the format's directory in front; FixturePath makes the full
  // path from it.
  std::string file;
  std::optional<ExtractorKind> kind;  // none: not recognised as an archive
  // Expected entries in listing order. An archive can be recognised and still have none here, when
  // it holds nothing but directories and empty files.
  std::vector<Listed> entries;
  // How closely lsar has to agree. Rows loosen it where the two are expected to differ or lsar may
  // not cope with the file.
  LsarCheck lsar = LsarCheck::kFull;
  EndReason end = EndReason::kEndOfArchive;
};

// A fixture's row is known by its file.
std::string CaseNameOf(const FixtureCase& c) {
  // GoogleTest accepts letters, digits and underscores in a parameter name, so the rest is
  // replaced: "rar/testfile.rar5.rar" becomes "rar_testfile_rar5_rar". Two files that differ in
  // punctuation alone would get the same name, which GoogleTest rejects.
  std::string name = c.file;
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  std::replace_if(
      name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
}

void PrintTo(const FixtureCase& c, std::ostream* out) {
  *out << c.file;
}

class FixtureListingTest : public ::testing::TestWithParam<FixtureCase> {
 protected:
  // Placed in SetUp so that it comes before the test body looks for a fixture file.
  void SetUp() override { KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES(); }
};

TEST_P(FixtureListingTest, ListsTheFilesOfTheArchive) {
  const FixtureCase& c = GetParam();
  const fs::path file = FixturePath(c.file);
  // A missing fixture has to fail here under its own path. Otherwise a row that expects no archive
  // might pass because there was no file to recognise.
  ASSERT_TRUE(fs::exists(file)) << file;
  const ArchiveRegistry registry = MakeStandardRegistry();
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, file.string());
  // A row without a kind expects no listing at all, so its entries, end reason and lsar setting
  // are not looked at.
  if (!c.kind) {
    EXPECT_FALSE(listing.has_value());
    return;
  }
  // Has to be an ASSERT, since the lines below dereference the optional.
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->reader().extractor_kind(), *c.kind);
  EXPECT_EQ(Summary(*listing), c.entries);
  // Compares the reason alone; the text of the end is added to the message to help explain a
  // failure.
  EXPECT_EQ(listing->listing_end().reason, c.end) << listing->listing_end().Text();
  ExpectListingAgreesWithLsar(file, *listing, c.lsar);
}

// Expected lists shared by several rows, because one source file was packed by different methods.
// The arc and arj lists describe a file of the same name and size, 11357 bytes, once with a 16-bit
// and once with a 32-bit CRC.
const std::vector<Listed> kArcLicense = {{"LICENSE", 11357, "B065    "}};
const std::vector<Listed> kArjLicense = {{"LICENSE", 11357, "7B5D04BC"}};
const std::vector<Listed> kGpl = {{"GPL-2", 18092, "A33A    "}};
// Differs from kGpl in the case of the name alone: names are compared exactly, so a reader that
// changed case would fail one of the two.
const std::vector<Listed> kGplLower = {{"gpl-2", 18092, "A33A    "}};
const std::vector<Listed> kGplGz = {{"GPL-2.GZ", 6829, "B6D5    "}};
const std::vector<Listed> kRarTestfile = {{"testfile.txt", 12, "6EC18FFE"}};
const std::vector<Listed> kRarTest = {{"test.txt", 20, "BEC8A242"}};

// Fields left off a row take their defaults: full agreement with lsar and a listing that ends at
// the end of the archive. The lambda at the end is needed because GoogleTest hands over a
// parameter info object, while CaseNameOf takes the row itself.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureListingTest,
    ::testing::Values(
        // Data descriptors, and a central directory whose CRC of file2
        // differs from the descriptor's.
        FixtureCase{"zip/test_read_format_zip.zip",
                    ExtractorKind::kZip,
                    {{"file1", 18, "3D66373A"}, {"file2", 18, "1266373A"}},
                    LsarCheck::kNamesAndSizes},
        FixtureCase{
            "zip/test_read_format_zip_comment_stored_1.zip", ExtractorKind::kZip, {{"build.sh", 23, "7DEA58EA"}}},
        // Directories and empty files only.
        FixtureCase{"zip/test_read_format_zip_msdos.zip", ExtractorKind::kZip, {}},
        FixtureCase{"zip/test_read_format_zip_filename_cp866.zip",
                    ExtractorKind::kZip,
                    {{"\x8F\x90\x88\x82\x85\x92", 6, "1481E1CC"}, {"\xAF\xE0\xA8\xA2\xA5\xE2", 6, "1481E1CC"}}},
        // Sizes and CRC in a data descriptor behind the data.
        FixtureCase{"zip/test_read_format_zip_length_at_end.zip", ExtractorKind::kZip, {{"hello.txt", 6, "363A3020"}}},
        FixtureCase{"zip/test_compat_zip_1.zip",
                    ExtractorKind::kZip,
                    {{"META-INF/MANIFEST.MF", 113, "149FD368"}, {"tmp.class", 118, "36A6200B"}}},
        // Junk in front of a zip, but no DOS program.
        FixtureCase{"zip/test_read_format_zip_sfx", std::nullopt, {}},
        FixtureCase{"rar/test_read_format_rar.rar",
                    ExtractorKind::kRar,
                    {{"test.txt", 20, "BEC8A242"}, {"testlink", 8, "B6C9447B"}, {"testdir\\test.txt", 20, "BEC8A242"}}},
        FixtureCase{"rar/test_read_format_rar_windows.rar",
                    ExtractorKind::kRar,
                    {{"testdir\\test.txt", 16, "97D612F1"},
                     {"test.txt", 16, "97D612F1"},
                     {"testshortcut.lnk", 441, "5B5CD737"}}},
        // A comment sub-block with data before the file.
        FixtureCase{"rar/test_read_format_rar_subblock.rar", ExtractorKind::kRar, kRarTest},
        FixtureCase{"rar/test_read_format_rar_noeof.rar", ExtractorKind::kRar, kRarTest, LsarCheck::kFull,
                    EndReason::kNoEndMark},
        // Encrypted heads: recognised, nothing can be listed.
        FixtureCase{"rar/test_read_format_rar_encryption_header.rar",
                    ExtractorKind::kRar,
                    {},
                    LsarCheck::kMayFail,
                    EndReason::kEncryptedHeaders},
        FixtureCase{"rar/testfile.rar3.rar", ExtractorKind::kRar, kRarTestfile},
        FixtureCase{"rar/testfile.rar3.solid.rar", ExtractorKind::kRar, kRarTestfile},
        // A recovery record sub-block with data behind the file.
        FixtureCase{"rar/testfile.rar3.rr.rar", ExtractorKind::kRar, kRarTestfile},
        // Programs whose marker lies far beyond the window of a DOS RAR
        // self-extractor.
        FixtureCase{"rar/testfile.rar3.dos_sfx.exe", std::nullopt, {}},
        FixtureCase{"rar/testfile.rar3.wincon.sfx.exe", std::nullopt, {}},
        // RAR 5: a main header with a locator record in its extra area.
        FixtureCase{"rar/testfile.rar5.rar", ExtractorKind::kRar, kRarTestfile},
        FixtureCase{"lzh/lha213/lh0.lzh", ExtractorKind::kLha, kGplGz},
        FixtureCase{"lzh/lha213/lh5.lzh", ExtractorKind::kLha, kGpl},
        FixtureCase{"lzh/lha213/subdir.lzh", ExtractorKind::kLha, {{"HELLO.TXT", 12, "9778    "}}},
        FixtureCase{"lzh/lha213/sfx.exe", ExtractorKind::kLha, kGpl, LsarCheck::kMayFail},
        FixtureCase{"lzh/lha255e/sfx.exe", ExtractorKind::kLha, kGpl, LsarCheck::kMayFail},
        FixtureCase{"lzh/lharc113/lh1.lzh", ExtractorKind::kLha, kGpl},
        // A .COM self-extractor without "MZ" or "LARC V".
        FixtureCase{"lzh/lharc113/sfx.com", std::nullopt, {}},
        FixtureCase{"lzh/larc333/lz4.lzs", ExtractorKind::kLha, kGplGz},
        FixtureCase{"lzh/larc333/lz5.lzs", ExtractorKind::kLha, kGpl},
        FixtureCase{"lzh/larc333/sfx.com", ExtractorKind::kLha, kGplGz, LsarCheck::kMayFail},
        // Level 0 with the extension of LHA for Unix behind the CRC.
        FixtureCase{"lzh/lha_unix114i/h0_lh5.lzh", ExtractorKind::kLha, kGplLower},
        FixtureCase{"lzh/lha_unix114i/h1_lh5.lzh", ExtractorKind::kLha, kGplLower},
        // The header is whole, the data is cut short.
        FixtureCase{"lzh/regression/truncated.lzh", ExtractorKind::kLha, kGpl, LsarCheck::kMayFail,
                    EndReason::kTruncatedData},
        FixtureCase{"arj/method1.arj", ExtractorKind::kArj, kArjLicense},
        FixtureCase{"arj/method4.arj", ExtractorKind::kArj, kArjLicense},
        FixtureCase{"arj/stored.arj", ExtractorKind::kArj, kArjLicense},
        FixtureCase{"arj/license_crypted.arj", ExtractorKind::kArj, kArjLicense},
        FixtureCase{"arj/multi/test_file.arj", ExtractorKind::kArj, {{"TEST.ICY", 11109, "2757100E"}}},
        FixtureCase{"arc/store.arc", ExtractorKind::kArc, kArcLicense},
        FixtureCase{"arc/crunch.arc", ExtractorKind::kArc, kArcLicense},
        FixtureCase{"arc/squashed.arc", ExtractorKind::kArc, kArcLicense},
        FixtureCase{"arc/license.pak", ExtractorKind::kArc, kArcLicense},
        FixtureCase{"arc/license_crushed.pak", ExtractorKind::kArc, kArcLicense}),
    [](const auto& info) { return CaseNameOf(info.param); });

// Archives made by the real archivers from one tree: stored and
// compressed entries, nested directories, an empty file.
const std::vector<SourceFile>& Tree() {
  // Built once and shared by reference. A path ending in '/' marks a directory, and a directory
  // stands before the files in it. The order counts: names are passed to the archiver in it, and
  // the expected list follows it unless the archiver sorts. README.TXT comes to 23 + 400 + 2 = 425
  // bytes, most of them one repeated character that compresses well.
  static const std::vector<SourceFile> tree = {
      {"README.TXT", "Kelvane test archive.\r\n" + std::string(400, '=') + "\r\n"},
      {"DOCS/", ""},
      {"DOCS/READ.ME", "Read me first.\r\n"},
      {"DOCS/DEEP/", ""},
      {"DOCS/DEEP/NESTED.DAT", archive_testing::NoiseBytes(700, 1)},
      {"EMPTY.TXT", ""},
      {"NOISE.BIN", archive_testing::NoiseBytes(20000, 2)},
  };
  return tree;
}

// How an archiver takes names in and gives them back. The test bends its command line and its
// expected list to these flags, so a new archiver needs a row that describes its habits and no new
// test code.
struct ArchiverCase {
  Archiver archiver;
  std::string archive_name;
  // Directories can be named on its command line without their files
  // being taken again (lha goes into a named directory).
  bool takes_directories;
  bool stores_base_names;  // the listed name is the file name alone
  bool sorts_by_name;      // the archive keeps its entries in name order
};

// An archiver's row is known by the archiver.
std::string CaseNameOf(const ArchiverCase& c) {
  std::string name(archive_testing::ArchiverName(c.archiver));
  // Drops the characters that a fixture's name turns into underscores. Archiver names have to stay
  // distinct without them, or two rows would get the same test name.
  std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
  return name;
}

void PrintTo(const ArchiverCase& c, std::ostream* out) {
  *out << archive_testing::ArchiverName(c.archiver);
}

class ArchiverListingTest : public ::testing::TestWithParam<ArchiverCase> {};

// Works without a slash too: find_last_of then gives npos, and npos + 1 wraps to 0, so
// "README.TXT" comes back whole while "DOCS/DEEP/NESTED.DAT" gives "NESTED.DAT". A directory path
// ending in '/' would give an empty string; the caller passes over directories first.
std::string BaseName(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// Expected sizes and CRCs are worked out from the source contents and not read back from the
// archive, so an error shared by the archiver and the reader could not hide.
TEST_P(ArchiverListingTest, ListsEveryNonEmptyFileWithItsSizeAndCrc) {
  const ArchiverCase& c = GetParam();
  TempDirectory directory;
  archive_testing::WriteTree(directory.path(), Tree());
  std::vector<std::string> names;
  std::vector<Listed> expected;
  // lha and arc archives hold a 16-bit CRC for a file, zip and arj a 32-bit one. This picks both
  // the checksum and the width of its text.
  const bool crc16 =
      archive_testing::ArchiverProgram(c.archiver) == "lha" || archive_testing::ArchiverProgram(c.archiver) == "arc";
  for (const SourceFile& file : Tree()) {
    const bool is_directory = file.path.back() == '/';
    // Empty files are named to the archiver although they get no expected entry, so the reader
    // really has to pass over them.
    if (!is_directory || c.takes_directories) names.push_back(file.path);
    // Of the seven rows of the tree, four are left as expected entries: README.TXT, READ.ME,
    // NESTED.DAT and NOISE.BIN.
    if (is_directory || file.content.empty()) continue;
    expected.push_back(
        {c.stores_base_names ? BaseName(file.path) : file.path, static_cast<std::int32_t>(file.content.size()),
         crc16 ? CrcText16(archive_testing::Crc16(file.content)) : CrcText32(archive_testing::Crc32(file.content))});
  }
  // Runs after the directories were stripped, because the order is that of the stored names. For
  // arc it gives NESTED.DAT, NOISE.BIN, READ.ME, README.TXT; '.' sorts before 'M', which puts
  // READ.ME ahead of README.TXT.
  if (c.sorts_by_name) {
    std::sort(expected.begin(), expected.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
  }
  KELVANE_MAKE_ARCHIVE_OR_SKIP(c.archiver, directory.path(), c.archive_name, names);

  const ArchiveRegistry registry = MakeStandardRegistry();
  const fs::path archive = directory / c.archive_name;
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, archive.string());
  ASSERT_TRUE(listing.has_value());
  std::vector<Listed> listed = Summary(*listing);
  // Readers may give other separators than the tree's '/'. The change is made on the copied
  // summary, so the lsar check below still gets the listing as it was read.
  for (Listed& entry : listed) entry.name = archive_testing::WithSlashes(entry.name);
  EXPECT_EQ(listed, expected);
  ExpectListingAgreesWithLsar(archive, *listing);
}

// The three flags are, in order, takes_directories, stores_base_names and sorts_by_name. They can
// differ within one program: the lha rows for level 1 and for stored files expect bare file names,
// those for levels 0 and 2 expect paths.
INSTANTIATE_TEST_SUITE_P(Archivers, ArchiverListingTest,
                         ::testing::Values(ArchiverCase{Archiver::kZip, "TREE.ZIP", true, false, false},
                                           ArchiverCase{Archiver::kZipStored, "TREE.ZIP", true, false, false},
                                           ArchiverCase{Archiver::kZipStreamed, "TREE.ZIP", true, false, false},
                                           ArchiverCase{Archiver::kArj, "TREE.ARJ", false, false, false},
                                           ArchiverCase{Archiver::kArjStored, "TREE.ARJ", false, false, false},
                                           ArchiverCase{Archiver::kLhaLevel0, "TREE.LZH", false, false, false},
                                           ArchiverCase{Archiver::kLhaLevel1, "TREE.LZH", false, true, false},
                                           ArchiverCase{Archiver::kLhaLevel2, "TREE.LZH", false, false, false},
                                           ArchiverCase{Archiver::kLhaStored, "TREE.LZH", false, true, false},
                                           ArchiverCase{Archiver::kArc, "TREE.ARC", false, true, true},
                                           ArchiverCase{Archiver::kArcStored, "TREE.ARC", false, true, true}),
                         [](const auto& info) { return CaseNameOf(info.param); });

// Archives of many entries and of none, and damaged ones, for every
// format: made by the archivers, RAR archives by hand.
struct FormatCase {
  std::string name;
  std::optional<Archiver> archiver;  // none: a RAR archive made by hand
  std::string archive_name;
};

// Joins the blocks in the order a reader meets them: marker, archive header, one stored file after
// another, end block. The end block is what lets a listing finish with kEndOfArchive; an archive
// lacking it ends with kNoEndMark, as a fixture row above shows.
std::string HandmadeRar(const std::vector<SourceFile>& files) {
  std::string rar(archive_testing::kRarMarker);
  rar += archive_testing::RarArchiveHeader();
  for (const SourceFile& file : files) rar += archive_testing::RarStoredFile(file.path, file.content);
  rar += archive_testing::RarEndBlock();
  return rar;
}

// Makes the archive of the files in directory, or says why it cannot.
std::string MakeArchive(const FormatCase& format, const TempDirectory& directory, const std::vector<SourceFile>& files,
                        std::vector<std::string> names = {}) {
  // No names means all paths of files. Names that are given change what the archiver is told to
  // take, not what is written to disk, and they have no effect on a handmade RAR, which is built
  // from files.
  if (names.empty()) names = archive_testing::PathsOf(files);
  archive_testing::WriteTree(directory.path(), files);
  if (!format.archiver) {
    archive_testing::WriteBytes(directory / format.archive_name, HandmadeRar(files));
    return {};
  }
  const std::string_view program = archive_testing::ArchiverProgram(*format.archiver);
  // MAKE_OR_SKIP looks for this exact ending to tell a missing tool from a failed run. If the
  // wording changes in one place only, skips turn into failures.
  if (!archive_testing::ToolInstalled(program)) return std::string(program) + " is not installed";
  return archive_testing::RunArchiver(*format.archiver, directory.path(), format.archive_name, names);
}

// A macro and not a function, because GTEST_SKIP and ASSERT_EQ return from the function they stand
// in; inside a helper the test would carry on without an archive. The variadic parameter lets
// callers pass braced lists, whose commas the preprocessor would otherwise take for argument
// separators. An empty text from MakeArchive means success.
#define MAKE_OR_SKIP(...)                                                                  \
  do {                                                                                     \
    const std::string why = MakeArchive(__VA_ARGS__);                                      \
    if (why.ends_with("is not installed")) GTEST_SKIP() << why << " (tools/deps.sh test)"; \
    ASSERT_EQ(why, "");                                                                    \
  } while (false)

// GoogleTest builds a new object for each test, so the directory and the registry, with any state
// its readers keep, are not carried from one test to the next.
class FormatTest : public ::testing::TestWithParam<FormatCase> {
 protected:
  // The same file MakeArchive writes, since both join the directory with the row's archive_name.
  // It exists once MAKE_OR_SKIP has passed.
  fs::path ArchivePath() const { return directory_ / GetParam().archive_name; }
  TempDirectory directory_;
  ArchiveRegistry registry_ = MakeStandardRegistry();
};

TEST_P(FormatTest, An250EntryArchiveListsItsFirst200Entries) {
  const std::vector<SourceFile> files = archive_testing::NumberedFiles(250, "F");
  MAKE_OR_SKIP(GetParam(), directory_, files);
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, ArchivePath().string());
  ASSERT_TRUE(listing.has_value());
  ASSERT_EQ(listing->count(), kMaxListedEntries);
  // Entries are numbered from 1 but the vector counts from 0, hence number - 1: entry 1 has to be
  // files[0].
  for (std::uint16_t number = 1; number <= listing->count(); ++number) {
    EXPECT_EQ(listing->entry(number).full_name, files[number - 1].path);
  }
  // A full listing has to report that it ran out of room, not that the archive ended. The whole
  // ListingEnd is compared, so its second member has to be empty too.
  EXPECT_EQ(listing->listing_end(), (ListingEnd{EndReason::kListingFull, {}}));
  ExpectListingAgreesWithLsar(ArchivePath(), *listing);
}

TEST_P(FormatTest, DirectoriesAndEmptyFilesGiveNoEntries) {
  const std::vector<SourceFile> files = {{"D1/", ""}, {"D1/D2/", ""}, {"E1.TXT", ""}, {"D1/E2.TXT", ""}};
  std::vector<std::string> names = archive_testing::PathsOf(files);
  // Stays empty for the handmade RAR, so none of the adjustments for single programs below apply
  // to it.
  const std::string_view program = GetParam().archiver ? archive_testing::ArchiverProgram(*GetParam().archiver) : "";
  // arj and arc take files only; lha goes into the directory it is given.
  if (program == "arj" || program == "arc") names = {"E1.TXT", "D1/E2.TXT"};
  // Naming D1 already brings in D1/D2 and D1/E2.TXT; naming those as well would take them twice.
  if (program == "lha") names = {"E1.TXT", "D1"};
  MAKE_OR_SKIP(GetParam(), directory_, files, names);
  // A second run on the archive just made, this time naming the directory D1, since the first run
  // was given files alone.
  if (program == "arj") {
    ASSERT_EQ(archive_testing::RunArchiver(*GetParam().archiver, directory_.path(), GetParam().archive_name, {"D1"},
                                           {"-r", "-hbd"}),
              "");
  }
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, ArchivePath().string());
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(listing->count(), 0);
  // A count of 0 is not enough, as a reader that gave up at the first header would have it too.
  // The reason shows that the walk got through to the end.
  EXPECT_EQ(listing->listing_end().reason, EndReason::kEndOfArchive);
  ExpectListingAgreesWithLsar(ArchivePath(), *listing);
}

// Three files whose data is longer than any fixed header part.
std::vector<SourceFile> ThreeFiles() {
  // The tests below rely on there being three files with A.BIN first: a walk over them gives three
  // entries and then the end, so four positions or four steps.
  return {{"A.BIN", archive_testing::NoiseBytes(300, 11)},
          {"B.BIN", archive_testing::NoiseBytes(310, 12)},
          {"C.BIN", archive_testing::NoiseBytes(320, 13)}};
}

// The reading positions of a walk through the archive: where the archive
// data starts, then the position behind each entry.
std::vector<std::int32_t> Positions(const ArchiveRegistry& registry, const fs::path& archive) {
  archive_testing::DetectedFile detected(registry, archive.string());
  Archive* reader = detected.reader;
  // An empty result stands for an archive that was not recognised; the caller's check of the size
  // catches it.
  if (reader == nullptr) return {};
  // Read before FindFirst, because that call already moves the position behind the first entry.
  // Index n therefore lies behind entry n, and index 0 is where the archive data starts.
  std::vector<std::int32_t> positions = {reader->reading_position()};
  reader->FindFirst();
  while (!reader->at_end()) {
    positions.push_back(reader->reading_position());
    reader->FindNext();
  }
  return positions;
}

TEST_P(FormatTest, ATruncatedArchiveListsTheEntriesWhoseHeadersAreWhole) {
  MAKE_OR_SKIP(GetParam(), directory_, ThreeFiles());
  const std::string bytes = archive_testing::ReadBytes(ArchivePath());
  const std::vector<std::int32_t> positions = Positions(registry_, ArchivePath());
  // Guards the indexing below: one starting position and one behind each of the three files.
  ASSERT_EQ(positions.size(), 4u);
  for (std::size_t entries = 1; entries <= 3; ++entries) {
    // Cut one byte short of the entry's data, then inside the header behind
    // it (behind the last entry, a short end mark is whole).
    const std::size_t in_data = positions[entries] - 1u;
    // Behind the last entry this can reach past the end of the file. With a two-byte end mark, for
    // example, the file ends at position + 2 while the cut is at position + 3; substr then returns
    // all the bytes, so the expected reason is kEndOfArchive.
    const std::size_t in_header = positions[entries] + 3u;
    for (const auto& [cut, reason] :
         {std::pair{in_data, EndReason::kTruncatedData},
          std::pair{in_header, in_header < bytes.size() ? EndReason::kTruncatedHeader : EndReason::kEndOfArchive}}) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      const fs::path truncated = directory_ / "CUT.BIN";
      // Written beside the original, which has to stay whole for the final check. The name has no
      // archive extension, so recognition must manage without one.
      archive_testing::WriteBytes(truncated, std::string_view(bytes).substr(0, cut));
      const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, truncated.string());
      ASSERT_TRUE(listing.has_value());
      // Both cuts list the same number of entries. With entries at 2, the first loses the last
      // byte of B.BIN's data and the second breaks the header of C.BIN; A.BIN and B.BIN are listed
      // either way and only the reason differs.
      EXPECT_EQ(listing->count(), entries);
      EXPECT_EQ(listing->listing_end().reason, reason) << listing->listing_end().Text();
    }
  }
  const std::optional<ArchiveListing> whole = CreateArchiveListing(registry_, ArchivePath().string());
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(whole->listing_end().reason, EndReason::kEndOfArchive);
  ExpectListingAgreesWithLsar(ArchivePath(), *whole);
}

// The bytes of an archive that stop coming once `failing` is set, like a
// file whose reads fail (a disk error, a file cut short under the reader).
class FailingSource final : public ArchiveSource {
 public:
  explicit FailingSource(std::string bytes) : bytes_(std::move(bytes)), memory_(bytes_) {}
  // A failing read returns 0 bytes, just as a read at the end of the data might. ReadFailed is
  // what tells the two apart, and with it kUnreadableFile from a truncated archive.
  std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> bytes) override {
    return failing ? 0 : memory_.ReadAt(offset, bytes);
  }
  // Keeps reporting the full size while reads fail, so the size gives the reader no hint of the
  // failure.
  std::optional<std::uint64_t> Size() const override { return memory_.Size(); }
  bool ReadFailed() const override { return failing; }
  bool failing = false;

 private:
  // Has to be declared before memory_. Members are initialised in this order, and memory_ is made
  // from this string after the parameter has been moved into it.
  std::string bytes_;
  MemorySource memory_;
};

TEST_P(FormatTest, AReadFailureEndsTheListingWithoutHarm) {
  MAKE_OR_SKIP(GetParam(), directory_, ThreeFiles());
  FailingSource source(archive_testing::ReadBytes(ArchivePath()));
  Archive* reader = DetectArchive(registry_, source, ArchivePath().string());
  ASSERT_NE(reader, nullptr);
  reader->FindFirst();
  ASSERT_FALSE(reader->at_end());
  // A copy, taken along with the position while reads still work, so that both can be compared
  // after the failed step.
  const EntryRecord first = reader->current_entry();
  const std::int32_t position = reader->reading_position();

  source.failing = true;
  // The failed step has to end the walk and name the cause, but leave the position and the current
  // entry as they were after the first entry.
  reader->FindNext();
  EXPECT_TRUE(reader->at_end());
  EXPECT_EQ(reader->listing_end(), (ListingEnd{EndReason::kUnreadableFile, {}}));
  EXPECT_EQ(reader->reading_position(), position);
  EXPECT_EQ(reader->current_entry(), first);
  // Prescan runs while reads still fail. It has to put back the position it started from and leave
  // no end behind, neither the one from before nor that of its own failed walk; the FindFirst
  // after it then meets the failure afresh.
  reader->Prescan();
  EXPECT_FALSE(reader->at_end());
  EXPECT_EQ(reader->listing_end(), ListingEnd());
  EXPECT_EQ(reader->reading_position(), position);
  reader->FindFirst();
  EXPECT_TRUE(reader->at_end());
  EXPECT_EQ(reader->listing_end(), (ListingEnd{EndReason::kUnreadableFile, {}}));
  // The source is a local that goes away before the fixture's registry_. Detaching keeps the
  // reader from holding a pointer to it.
  reader->Attach(nullptr);
}

// A reader whose quiet flag a test can set.
template <class Reader>
class QuietSwitch : public Reader {
 public:
  // The base class depends on the template parameter, so the member is found only through this->.
  // It also has to be accessible to derived classes.
  void SetQuiet(bool quiet) { this->quiet_ = quiet; }
};

// What can be seen of a reader after one move. Two walks can be compared step by step through
// these.
struct Step {
  std::int32_t position;
  bool at_end;
  ListingEnd end;
  EntryRecord entry;
  bool operator==(const Step&) const = default;
};

template <class Reader>
std::vector<Step> Walk(const fs::path& archive, bool quiet) {
  // Makes its own reader instead of taking one from the registry, because the quiet flag can be
  // set only through the derived class. The steps that detection would do are therefore done by
  // hand below.
  QuietSwitch<Reader> reader;
  const std::string whole = archive_testing::ReadBytes(archive);
  MemorySource source(whole);
  std::string bytes = whole.substr(0, kDetectionBufferSize);
  const std::size_t bytes_read = bytes.size();
  // Detect is handed a buffer of full size. For a shorter archive the rest is zeros, and
  // bytes_read says how many bytes really came from the file.
  bytes.resize(kDetectionBufferSize, '\0');
  if (!reader.Detect(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), bytes_read))
    return {};
  reader.set_archive_path(archive.string());
  reader.Attach(&source);
  // Set before FindFirst, so that the first step is already taken in the chosen mode.
  reader.SetQuiet(quiet);
  std::vector<Step> steps;
  reader.FindFirst();
  // The limit stops a reader that fails to move forward from hanging the test; such a walk gives
  // far more than the four steps the caller expects.
  for (int calls = 0; calls < 1000; ++calls) {
    // A new record for each step, so nothing from an earlier entry can linger in it. What
    // GetEntryRecord copies out has to match current_entry in quiet mode too.
    EntryRecord record;
    reader.GetEntryRecord(record);
    EXPECT_EQ(record, reader.current_entry());
    // Recorded before the check for the end, so the last step holds the end reason and three files
    // give four steps.
    steps.push_back({reader.reading_position(), reader.at_end(), reader.listing_end(), record});
    if (reader.at_end()) break;
    reader.FindNext();
  }
  return steps;
}

// Turns the kind found at run time into the reader type Walk needs at compile time. A new kind
// needs its own case here, or it falls through to an empty walk.
std::vector<Step> WalkAs(ExtractorKind kind, const fs::path& archive, bool quiet) {
  switch (kind) {
    case ExtractorKind::kZip:
      return Walk<ZipArchive>(archive, quiet);
    case ExtractorKind::kArj:
      return Walk<ArjArchive>(archive, quiet);
    case ExtractorKind::kLha:
      return Walk<LhaArchive>(archive, quiet);
    case ExtractorKind::kArc:
      return Walk<ArcArchive>(archive, quiet);
    case ExtractorKind::kRar:
      return Walk<RarArchive>(archive, quiet);
    case ExtractorKind::kSevenZip:
      return Walk<SevenZipArchive>(archive, quiet);
    case ExtractorKind::kNone:
      break;
  }
  return {};
}

TEST_P(FormatTest, AQuietWalkMovesAsAListingWalkButFillsNothing) {
  MAKE_OR_SKIP(GetParam(), directory_, ThreeFiles());
  // Used here just to learn which kind of reader recognises the archive; both walks then make
  // their own.
  archive_testing::DetectedFile file(registry_, ArchivePath().string());
  const Archive* detected = file.reader;
  ASSERT_NE(detected, nullptr);
  const std::vector<Step> listing = WalkAs(detected->extractor_kind(), ArchivePath(), false);
  const std::vector<Step> quiet = WalkAs(detected->extractor_kind(), ArchivePath(), true);
  // Also rules out two empty walks, which would agree with each other and prove nothing.
  ASSERT_EQ(listing.size(), 4u);
  ASSERT_EQ(quiet.size(), listing.size());
  for (std::size_t i = 0; i < listing.size(); ++i) {
    EXPECT_EQ(quiet[i].position, listing[i].position);
    EXPECT_EQ(quiet[i].at_end, listing[i].at_end);
    EXPECT_EQ(quiet[i].end, listing[i].end);
    // The quiet walk's record has to equal a default one at each step, while its position and end
    // match those of the listing walk.
    EXPECT_EQ(quiet[i].entry, EntryRecord());
  }
  EXPECT_EQ(listing[0].entry.name, "A.BIN");
  EXPECT_EQ(listing.back().end.reason, EndReason::kEndOfArchive);
}

TEST_P(FormatTest, PrescanReadsThroughAndPutsTheReaderBack) {
  MAKE_OR_SKIP(GetParam(), directory_, ThreeFiles());
  archive_testing::DetectedFile detected(registry_, ArchivePath().string());
  Archive* reader = detected.reader;
  ASSERT_NE(reader, nullptr);
  const std::int32_t start = reader->reading_position();
  reader->Prescan();
  EXPECT_EQ(reader->reading_position(), start);
  EXPECT_FALSE(reader->at_end());
  // A quiet flag left on would make the FindFirst below fill in nothing, and the check for A.BIN
  // would fail.
  EXPECT_FALSE(reader->quiet());
  EXPECT_EQ(reader->current_entry(), EntryRecord());
  reader->FindFirst();
  EXPECT_EQ(reader->current_entry().name, "A.BIN");
}

// lha has a row for each of three header levels, so that each goes through all of these tests. The
// RAR row names no archiver and so needs no installed tool.
INSTANTIATE_TEST_SUITE_P(Formats, FormatTest,
                         ::testing::Values(FormatCase{"Zip", Archiver::kZip, "SET.ZIP"},
                                           FormatCase{"Arj", Archiver::kArj, "SET.ARJ"},
                                           FormatCase{"LhaLevel0", Archiver::kLhaLevel0, "SET.LZH"},
                                           FormatCase{"LhaLevel1", Archiver::kLhaLevel1, "SET.LZH"},
                                           FormatCase{"LhaLevel2", Archiver::kLhaLevel2, "SET.LZH"},
                                           FormatCase{"Arc", Archiver::kArc, "SET.ARC"},
                                           FormatCase{"Rar", std::nullopt, "SET.RAR"}),
                         testsupport::CaseName());

// Names longer than the 255 bytes a name can hold, in the formats that
// store them: the entry keeps 127 characters, the rest is passed over.
class LongNameTest : public FormatTest {};

TEST_P(LongNameTest, ANameOver255BytesIsCutAndTheNextEntryFollows) {
  std::string long_path;
  // Six directories of 48 equal letters and a slash make 6 * 49 = 294 bytes, and LAST.TXT brings
  // the path to 302. A different letter in each directory shows where the name was cut.
  for (int i = 0; i < 6; ++i) long_path += std::string(48, static_cast<char>('A' + i)) + "/";
  long_path += "LAST.TXT";
  ASSERT_GT(long_path.size(), 255u);
  MAKE_OR_SKIP(GetParam(), directory_, {{long_path, "in a deep directory\n"}, {"AFTER.TXT", "behind it\n"}});
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, ArchivePath().string());
  ASSERT_TRUE(listing.has_value());
  ASSERT_EQ(listing->count(), 2);
  // The first two directories take 98 of the 127 characters, so the kept name ends with 29 letters
  // C and without a slash after them.
  EXPECT_EQ(archive_testing::WithSlashes(listing->entry(1).full_name), long_path.substr(0, 127));
  // The short name comes from the 127 characters the entry keeps.
  EXPECT_EQ(listing->entry(1).short_name, "CCCCCCCC    ");
  // Shows that the rest of the long name was passed over by the right amount; a wrong step would
  // miss the next header.
  EXPECT_EQ(listing->entry(2).full_name, "AFTER.TXT");
  EXPECT_EQ(listing->listing_end().reason, EndReason::kEndOfArchive);
  ExpectListingAgreesWithLsar(ArchivePath(), *listing);
}

// LongNameTest derives from FormatTest to share its members and have its own rows. The tests of
// FormatTest are not run again for these.
INSTANTIATE_TEST_SUITE_P(Formats, LongNameTest,
                         ::testing::Values(FormatCase{"Zip", Archiver::kZip, "LONG.ZIP"},
                                           FormatCase{"Arj", Archiver::kArj, "LONG.ARJ"},
                                           FormatCase{"Rar", std::nullopt, "LONG.RAR"}),
                         testsupport::CaseName());

}  // namespace
}  // namespace kelvane
