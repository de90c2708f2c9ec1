/*
 * Runs the ZIP reader over archives made by real tools, edited byte by byte or put together in
 * memory, and checks the names, sizes and CRCs listed as well as the reason the walk ended. Cases
 * on disk share a fixture with the sources, a temporary directory and the registry; most make an
 * archive, read it back as bytes, confirm it has the form to be tested, and only then list it.
 * Expected values come from the source files or from the case tables, and some listings are also
 * compared with lsar. A missing tool skips a case instead of failing it.
 */
#include "door/archive/zip_archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "door/archive/archive_listing.h"
#include "door/archive/testing/archivers.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/listing_checks.h"
#include "door/archive/testing/tool_runner.h"
#include "door/archive/testing/zip_writer.h"
#include "testsupport/case_names.h"

namespace kelvane {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using archive_testing::Archiver;
using archive_testing::ReadBytes;
using archive_testing::SourceFile;
using archive_testing::TempDirectory;
using archive_testing::WriteBytes;

// Builds the value from the highest byte down, so 16 00 00 00 (hex) gives 22. The cast to an
// unsigned byte keeps a char from 80h up from being sign-extended over the bits already gathered.
// Four bytes must stand at the offset; nothing here checks it.
std::uint32_t Le32At(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
  return value;
}

// Overwrites four bytes in place, so the string keeps its length and every offset found before the
// edit still holds.
void PutLe32At(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Takes the name the archiver is given, not the one shown on screen, in the order the walk met the
// entries.
std::vector<std::string> Names(const ArchiveListing& listing) {
  std::vector<std::string> names;
  for (const ArchiveEntry& entry : listing.entries()) names.push_back(entry.full_name);
  return names;
}

// gtest builds a new fixture for each test, so no archive or reader state passes from one test to
// the next.
class ZipArchiveTest : public ::testing::Test {
 protected:
  // The order here is the order the listings are expected in. The three lengths differ, so a size
  // taken from the wrong entry shows up; the runs of one digit deflate well, the noise hardly at
  // all.
  const std::vector<SourceFile> files_ = {{"ONE.TXT", std::string(500, '1')},
                                          {"TWO.BIN", archive_testing::NoiseBytes(900, 2)},
                                          {"THREE.TXT", std::string(700, '3')}};
  TempDirectory directory_;
  ArchiveRegistry registry_ = MakeStandardRegistry();
};

// Steps the reader by hand first, because a finished listing does not show where the reading
// position stood between two calls.
TEST_F(ZipArchiveTest, TheWalkStopsAtTheCentralDirectoryBehindTheLastLocalHeader) {
  archive_testing::WriteTree(directory_.path(), files_);
  KELVANE_MAKE_ARCHIVE_OR_SKIP(Archiver::kZip, directory_.path(), "SET.ZIP", archive_testing::PathsOf(files_));
  const fs::path archive = directory_ / "SET.ZIP";
  const std::string bytes = ReadBytes(archive);
  // The end record (22 bytes, no comment) gives the central directory's offset.
  const std::uint32_t central_directory = Le32At(bytes, bytes.size() - 22 + 16);

  archive_testing::DetectedFile detected(registry_, archive.string());
  Archive* reader = detected.reader;
  ASSERT_NE(reader, nullptr);
  // Three calls read the three local headers. Each leaves the position behind its entry's data, so
  // after the third it stands on the central directory, yet the walk has not ended: only reading a
  // record that is no local header ends it.
  reader->FindFirst();
  reader->FindNext();
  reader->FindNext();
  ASSERT_FALSE(reader->at_end());
  EXPECT_EQ(reader->current_entry().name, "THREE.TXT");
  EXPECT_EQ(reader->reading_position(), static_cast<std::int32_t>(central_directory));
  // The fourth read meets the central header's signature. The walk ends there without moving the
  // position, which is why the same offset is expected once more.
  reader->FindNext();
  EXPECT_TRUE(reader->at_end());
  EXPECT_EQ(reader->reading_position(), static_cast<std::int32_t>(central_directory));
  EXPECT_EQ(reader->listing_end(), (ListingEnd{EndReason::kEndOfArchive, "central directory"}));

  // Detection hands out the registry's own reader and resets it, so the checks on the walk made by
  // hand have to stand before this call.
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, archive.string());
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(Names(*listing), (std::vector<std::string>{"ONE.TXT", "TWO.BIN", "THREE.TXT"}));
  EXPECT_EQ(listing->listing_end(), reader->listing_end());
  archive_testing::ExpectListingAgreesWithLsar(archive, *listing);
}

// Streamed archives keep sizes and CRC in a descriptor behind the data: with
// its signature, with 64-bit sizes (zip64), or without the signature.
struct DescriptorCase {
  // Becomes part of the gtest name through CaseName, so it must be unique in the suite and hold
  // only letters, digits and underscores.
  std::string name;
  std::vector<std::string> zip_switches;
  // Applied to the bytes after zip has run.
  bool strip_signatures;
  // lsar 1.10 fails on zip's streamed zip64 archives ("Attempted to read
  // more data than was available"); unzip lists them.
  archive_testing::LsarCheck lsar = archive_testing::LsarCheck::kFull;
};

// Takes the parameter through WithParamInterface, because ZipArchiveTest already derives from
// ::testing::Test and TestWithParam would bring in a second copy of that base.
class ZipDescriptorTest : public ZipArchiveTest, public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(ZipDescriptorTest, SizesComeFromTheDescriptor) {
  archive_testing::WriteTree(directory_.path(), files_);
  KELVANE_MAKE_ARCHIVE_OR_SKIP(Archiver::kZipStreamed, directory_.path(), "PIPE.ZIP", archive_testing::PathsOf(files_),
                               GetParam().zip_switches);
  fs::path archive = directory_ / "PIPE.ZIP";
  std::string bytes = ReadBytes(archive);
  // Without a descriptor the sizes would come from the local header and the checks below would
  // prove nothing about the search.
  ASSERT_NE(bytes.find("PK\x07\x08"), std::string::npos) << "zip wrote no data descriptors";
  if (GetParam().strip_signatures) {
    // The central directory's offsets go wrong; the readers never use them.
    for (std::size_t at; (at = bytes.find("PK\x07\x08")) != std::string::npos;) bytes.erase(at, 4);
    // The unedited PIPE.ZIP stays as zip wrote it; from here on the path names the edited copy.
    archive = directory_ / "STRIPPED.ZIP";
    WriteBytes(archive, bytes);
  }
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, archive.string());
  ASSERT_TRUE(listing.has_value());
  // Has to be fatal: the loop below indexes the entries by the number of source files.
  ASSERT_EQ(listing->count(), files_.size());
  for (std::size_t i = 0; i < files_.size(); ++i) {
    EXPECT_EQ(listing->entries()[i].full_name, files_[i].path);
    EXPECT_EQ(listing->entries()[i].uncompressed_size, static_cast<std::int32_t>(files_[i].content.size()));
    EXPECT_EQ(listing->entries()[i].crc_text, CrcText32(archive_testing::Crc32(files_[i].content)));
  }
  // The last descriptor is found before the central directory, which ends the walk.
  EXPECT_EQ(listing->listing_end(), (ListingEnd{EndReason::kEndOfArchive, "central directory"}));
  // Stripped archives are not compared, since their central directory no longer points at the
  // local headers.
  if (!GetParam().strip_signatures) archive_testing::ExpectListingAgreesWithLsar(archive, *listing, GetParam().lsar);
}

// With 64-bit sizes the 32-bit form also fits the data length at first. It is turned down because
// 16 bytes into the descriptor stands the uncompressed size, F4 01 for 500, where "PK" or the end
// of the file has to be; the 24-byte form is then taken. Without a signature the descriptor is
// found from the next header, by looking 12 and then 20 bytes back.
INSTANTIATE_TEST_SUITE_P(Descriptors, ZipDescriptorTest,
                         ::testing::Values(DescriptorCase{"Signed", {}, false},
                                           DescriptorCase{
                                               "Zip64", {"-fz"}, false, archive_testing::LsarCheck::kMayFail},
                                           DescriptorCase{"WithoutSignature", {}, true}),
                         testsupport::CaseName());

// zip reading an entry from a pipe puts 0xFFFFFFFF for both sizes into the
// local header and the real ones into a Zip64 extra field; the walk takes
// them from there and goes on behind the entry's data. Made stored (small)
// and deflated, with a plain entry behind it.
TEST_F(ZipArchiveTest, SizesOfZip64LocalHeadersComeFromTheExtraField) {
  if (!archive_testing::ToolInstalled("zip")) GTEST_SKIP() << "zip is not installed (tools/deps.sh test installs it)";
  // 30340 bytes that deflate well, against 19 for the short text.
  const std::string piped = std::string(40, 'p') + archive_testing::NoiseBytes(300, 5) + std::string(30000, 'q');
  for (const std::string& content : {std::string("hello from a pipe\r\n"), piped}) {
    SCOPED_TRACE(content.size());
    // A new directory for each turn: zip adds to an archive that is already there, so a PIPE.ZIP
    // from the turn before would keep its entries.
    TempDirectory directory;
    archive_testing::WriteTree(directory.path(), {files_[0]});
    ASSERT_EQ(archive_testing::RunZipOnPipe(directory.path(), "PIPE.ZIP", content), "");
    // Adds to the archive just made, which puts ONE.TXT behind the piped entry. It is reached only
    // if the compressed size from the extra field is right.
    ASSERT_EQ(archive_testing::RunArchiver(Archiver::kZip, directory.path(), "PIPE.ZIP", {files_[0].path}), "");
    const fs::path archive = directory / "PIPE.ZIP";
    const std::string bytes = ReadBytes(archive);
    // The first local header starts at offset 0, so 18 and 22 are its compressed and uncompressed
    // sizes. Sizes written there directly would leave the Zip64 path untested.
    ASSERT_EQ(Le32At(bytes, 18), 0xFFFFFFFFu) << "zip wrote the sizes into the local header";
    ASSERT_EQ(Le32At(bytes, 22), 0xFFFFFFFFu);

    const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, archive.string());
    ASSERT_TRUE(listing.has_value());
    // zip gives data read from standard input the name "-".
    ASSERT_EQ(Names(*listing), (std::vector<std::string>{"-", files_[0].path}));
    // The field holds the uncompressed size first. For the stored text both sizes are equal, so
    // only the deflated turn would show the two swapped.
    EXPECT_EQ(listing->entries()[0].uncompressed_size, static_cast<std::int32_t>(content.size()));
    EXPECT_EQ(listing->entries()[0].crc_text, CrcText32(archive_testing::Crc32(content)));
    EXPECT_EQ(listing->entries()[1].uncompressed_size, static_cast<std::int32_t>(files_[0].content.size()));
    archive_testing::ExpectListingAgreesWithLsar(archive, *listing, archive_testing::LsarCheck::kMayFail);
  }
}

// A marked size without a Zip64 field to give it, or a field too short for
// it, ends the walk at that header.
TEST_F(ZipArchiveTest, AMarkedSizeWithoutItsZip64FieldEndsTheListing) {
  if (!archive_testing::ToolInstalled("zip")) GTEST_SKIP() << "zip is not installed (tools/deps.sh test installs it)";
  archive_testing::WriteTree(directory_.path(), {files_[0]});
  ASSERT_EQ(archive_testing::RunArchiver(Archiver::kZip, directory_.path(), "SET.ZIP", {files_[0].path}), "");
  // The piped entry goes in second, so the plain one in front is still listed when the header
  // behind it is spoiled.
  ASSERT_EQ(archive_testing::RunZipOnPipe(directory_.path(), "SET.ZIP", "piped data\r\n"), "");
  const std::string bytes = ReadBytes(directory_ / "SET.ZIP");
  // Searching from 4 passes over the signature of the first header, at offset 0.
  const std::size_t second = bytes.find("PK\x03\x04", 4);
  ASSERT_NE(second, std::string::npos);
  const std::size_t extra = second + 30 + 1;  // behind the name "-"
  // The length is given because the two bytes end in a zero, at which a plain literal would be cut
  // to one byte. It also confirms that the Zip64 field comes first, as the edits below rely on it.
  ASSERT_EQ(bytes.substr(extra, 2), std::string("\x01\x00", 2));
  // Two marked sizes need 16 bytes. With 8, the uncompressed size is read and nothing is left for
  // the compressed one; with 40h, or 64, the field claims more than the extra bytes hold and is
  // not found at all.
  for (const auto& [name, edit] : std::vector<std::pair<std::string, std::function<void(std::string&)>>>{
           {"another id", [&](std::string& b) { b[extra] = '\x09'; }},
           {"a field of 8 bytes", [&](std::string& b) { b[extra + 2] = '\x08'; }},
           {"a field longer than the extra bytes", [&](std::string& b) { b[extra + 2] = '\x40'; }}}) {
    SCOPED_TRACE(name);
    // Each case edits its own copy, so the changes do not add up.
    std::string edited = bytes;
    edit(edited);
    WriteBytes(directory_ / "EDITED.ZIP", edited);
    const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, (directory_ / "EDITED.ZIP").string());
    // Detection needs only the first signature, so a damaged archive still gives a listing; the
    // damage shows in its end reason.
    ASSERT_TRUE(listing.has_value());
    EXPECT_EQ(Names(*listing), (std::vector<std::string>{files_[0].path}));
    EXPECT_EQ(listing->listing_end(), (ListingEnd{EndReason::kDamagedHeader, "size missing from the Zip64 field"}));
  }
}

TEST_F(ZipArchiveTest, ADescriptorThatCannotBeFoundEndsTheListing) {
  archive_testing::WriteTree(directory_.path(), files_);
  KELVANE_MAKE_ARCHIVE_OR_SKIP(Archiver::kZipStreamed, directory_.path(), "PIPE.ZIP", archive_testing::PathsOf(files_));
  std::string bytes = ReadBytes(directory_ / "PIPE.ZIP");
  // Spoil the second descriptor's compressed size.
  const std::size_t first = bytes.find("PK\x07\x08");
  const std::size_t second = bytes.find("PK\x07\x08", first + 4);
  ASSERT_NE(second, std::string::npos);
  // The compressed size stands 8 bytes behind the signature. One more than the true size S fits
  // neither form: the signed one needs S, and the unsigned one, which would count the signature as
  // data, needs S + 4. Raising it by 4 would therefore let the descriptor be found after all.
  PutLe32At(bytes, second + 8, Le32At(bytes, second + 8) + 1);
  WriteBytes(directory_ / "BAD.ZIP", bytes);
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, (directory_ / "BAD.ZIP").string());
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(Names(*listing), (std::vector<std::string>{"ONE.TXT"}));
  EXPECT_EQ(listing->listing_end(), (ListingEnd{EndReason::kDamagedHeader, "data descriptor not found"}));
}

TEST_F(ZipArchiveTest, ASizeReachingBeyond2GbEndsTheListing) {
  archive_testing::WriteTree(directory_.path(), files_);
  KELVANE_MAKE_ARCHIVE_OR_SKIP(Archiver::kZipStored, directory_.path(), "SET.ZIP", archive_testing::PathsOf(files_));
  std::string bytes = ReadBytes(directory_ / "SET.ZIP");
  const std::size_t second = bytes.find("PK\x03\x04", 4);
  ASSERT_NE(second, std::string::npos);
  // Just below 0xFFFFFFFF, so it is taken as a real size and not as the Zip64 mark. The next
  // header would lie almost 4 GiB on, more than the signed 32-bit reading position can hold.
  PutLe32At(bytes, second + 18, 0xFFFFFFF0u);
  WriteBytes(directory_ / "HUGE.ZIP", bytes);
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, (directory_ / "HUGE.ZIP").string());
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(Names(*listing), (std::vector<std::string>{"ONE.TXT"}));
  EXPECT_EQ(listing->listing_end(), (ListingEnd{EndReason::kBeyondReach, {}}));
}

// What stands behind the local headers of two stored entries, and why the
// walk ends there. (The second entry with its data is longer than the 46
// bytes a header read needs, so it is listed with nothing behind it.)
struct EndCase {
  std::string name;
  // Makes the archive from the entries' local headers and data and from
  // the central directory and end record behind them.
  std::function<std::string(const std::string& entries, const std::string& directory, const std::string& end_record)>
      make;
  std::vector<std::string> listed;
  ListingEnd end;
};

class ZipEndTest : public ::testing::TestWithParam<EndCase> {};

// Cuts one good archive into entries, directory and end record, and lets each case join them again
// in its own way.
TEST_P(ZipEndTest, SaysWhyTheWalkEnded) {
  const std::string whole =
      archive_testing::MakeStoredZip({{"A.TXT", "first\r\n"}, {"B.TXT", "second file of the archive\r\n"}});
  const std::size_t directory = whole.find("PK\x01\x02");
  ASSERT_NE(directory, std::string::npos);
  // The archive has no comment, so the end record is exactly its last 22 bytes.
  const std::size_t end_record = whole.size() - 22;
  ASSERT_EQ(whole.substr(end_record, 4), "PK\x05\x06");
  const std::string bytes = GetParam().make(whole.substr(0, directory), whole.substr(directory, end_record - directory),
                                            whole.substr(end_record));
  MemorySource source(bytes);
  const ArchiveRegistry registry = MakeStandardRegistry();
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, source, "ENDS.ZIP");
  ASSERT_TRUE(listing.has_value());
  EXPECT_EQ(Names(*listing), GetParam().listed);
  EXPECT_EQ(listing->listing_end(), GetParam().end);
}

// Shared by all six cases: what stands behind the entries changes the reason for the end, not the
// entries in front of it.
const std::vector<std::string> kBothEntries = {"A.TXT", "B.TXT"};

// Signatures are compared before the length, so an end record alone is recognised although its 22
// bytes are fewer than the 46 a header read asks for. With no known signature the length decides:
// no bytes at all, fewer than four, or enough to say that no header stands there.
INSTANTIATE_TEST_SUITE_P(
    Ends, ZipEndTest,
    ::testing::Values(
        EndCase{"CentralDirectory", [](auto& entries, auto& directory, auto& end) { return entries + directory + end; },
                kBothEntries, ListingEnd{EndReason::kEndOfArchive, "central directory"}},
        EndCase{"EndRecordAlone", [](auto& entries, auto&, auto& end) { return entries + end; }, kBothEntries,
                ListingEnd{EndReason::kEndOfArchive, "end record"}},
        EndCase{"NothingBehind", [](auto& entries, auto&, auto&) { return entries; }, kBothEntries,
                ListingEnd{EndReason::kNoEndMark, {}}},
        EndCase{"ThreeBytesOfASignature", [](auto& entries, auto&, auto&) { return entries + "PK\x01"; }, kBothEntries,
                ListingEnd{EndReason::kTruncatedHeader, "local header"}},
        EndCase{"AnotherSignature",
                [](auto& entries, auto& directory, auto& end) { return entries + "PK\x06\x08" + directory + end; },
                kBothEntries, ListingEnd{EndReason::kDamagedHeader, "no local header signature"}},
        EndCase{"Junk", [](auto& entries, auto&, auto&) { return entries + std::string(100, 'j'); }, kBothEntries,
                ListingEnd{EndReason::kDamagedHeader, "no local header signature"}}),
    testsupport::CaseName());

// How the names of an archive's entries are read: UTF-8 where the archive
// says so (the flag, a Unicode path field, an entry made on Unix), CP437
// otherwise; the archiver is given the name it knows, the screen its
// CP437 form.
struct NameCase {
  std::string name;
  archive_testing::ZipEntrySpec entry;
  std::size_t sfx_offset;    // 0: a plain archive; else behind a DOS program stub
  std::string full_name;     // what the archiver is given
  std::string display_name;  // what the screen shows
  // The last part of the path, padded with blanks to 12 characters.
  std::string short_name;
};

// gtest calls this when it prints a parameter; without it a failure message would show the raw
// bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* out) {
  *out << c.name;
}

class ZipNameTest : public ::testing::TestWithParam<NameCase> {};

// The result is filled by position, so the order of the values has to follow the fields of
// ZipEntrySpec.
archive_testing::ZipEntrySpec Entry(std::string name, bool dos, bool flag, std::string unicode_path = {},
                                    bool stale = false) {
  return {std::move(name), "text\r\n", false, dos, flag, std::move(unicode_path), stale};
}

TEST_P(ZipNameTest, NamesAreReadInTheEncodingTheArchiveGives) {
  const NameCase& c = GetParam();
  // The first entry has the same host as the second, so looking up the entry's own position and
  // falling back to the archive's first host give the same answer.
  std::string bytes = archive_testing::MakeStoredZip({{"FIRST.TXT", "first\r\n", false, c.entry.made_on_dos}, c.entry});
  // The case with a program in front uses 14000, the first offset at which Detect looks for a
  // local header behind "MZ".
  if (c.sfx_offset > 0) bytes = archive_testing::MakeSfx(bytes, c.sfx_offset);
  MemorySource source(bytes);
  const ArchiveRegistry registry = MakeStandardRegistry();
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry, source, "NAMES.ZIP");
  ASSERT_TRUE(listing.has_value());
  ASSERT_EQ(listing->count(), 2);
  // entry() counts from 1, unlike the entries() container, so 2 is the case's own entry.
  EXPECT_EQ(listing->entry(2).full_name, c.full_name);
  EXPECT_EQ(listing->entry(2).display_name, c.display_name);
  EXPECT_EQ(listing->entry(2).short_name, c.short_name);
  EXPECT_EQ(listing->entry(1).display_name, "FIRST.TXT");
}

// A hex escape takes in every hex digit that follows it, so the character behind one must not be 0
// to 9 or a to f.
const std::string kNaive = "dir/na\xC3\xAFve \xE2\x82\xAC.txt";  // "ï" and "€", which CP437 lacks
const std::string kCafeUtf8 = "caf\xC3\xA9.txt";
// In capitals, unlike the UTF-8 name, so the result shows which of the two was used. A lone 90h is
// not valid UTF-8, which sends the Unix case back to CP437.
const std::string kCafeCp437 = "CAF\x90.TXT";  // "É" in CP437

// The same bytes C3 A9 become one character, 82h, under the flag or a Unix host, but stay two
// under a DOS host without the flag, which leaves one blank less of padding. With a Unicode path
// field only the shown names change; the full name keeps the header's bytes, as unzip looks the
// entry up by them.
INSTANTIATE_TEST_SUITE_P(
    Names, ZipNameTest,
    ::testing::Values(
        NameCase{"Utf8Flag", Entry(kNaive, false, true), 0, kNaive, "dir/na\x8Bve ?.txt", "na\x8Bve ?.txt "},
        NameCase{"Utf8FlagOnDos", Entry(kCafeUtf8, true, true), 0, kCafeUtf8, "caf\x82.txt", "caf\x82.txt    "},
        NameCase{"BeyondTheBasicPlane", Entry("\xF0\x9F\x98\x80.txt", false, true), 0, "\xF0\x9F\x98\x80.txt", "?.txt",
                 "?.txt       "},
        NameCase{"MadeOnUnix", Entry(kCafeUtf8, false, false), 0, kCafeUtf8, "caf\x82.txt", "caf\x82.txt    "},
        NameCase{"MadeOnUnixBehindAProgram", Entry(kCafeUtf8, false, false), 14000, kCafeUtf8, "caf\x82.txt",
                 "caf\x82.txt    "},
        NameCase{"MadeOnUnixNotUtf8", Entry(kCafeCp437, false, false), 0, kCafeCp437, kCafeCp437, "CAF\x90.TXT    "},
        NameCase{"MadeOnDos", Entry(kCafeCp437, true, false), 0, kCafeCp437, kCafeCp437, "CAF\x90.TXT    "},
        NameCase{"MadeOnDosUtf8Bytes", Entry(kCafeUtf8, true, false), 0, kCafeUtf8, kCafeUtf8, "caf\xC3\xA9.txt   "},
        NameCase{"UnicodePathField", Entry(kCafeCp437, true, false, kCafeUtf8), 0, kCafeCp437, "caf\x82.txt",
                 "caf\x82.txt    "},
        NameCase{"StaleUnicodePathField", Entry(kCafeCp437, true, false, kCafeUtf8, true), 0, kCafeCp437, kCafeCp437,
                 "CAF\x90.TXT    "},
        NameCase{"FlagWithBrokenUtf8", Entry("CAF\xC3.TXT", false, true), 0, "CAF\xC3.TXT", "CAF\xC3.TXT",
                 "CAF\xC3.TXT    "}),
    testsupport::CaseName());

// Debian's zip in a UTF-8 locale stores the name's bytes without the flag:
// the entry made on Unix is read as UTF-8, as lsar reads it.
TEST_F(ZipArchiveTest, AUnixZipOfAUtf8NameListsItInCp437) {
  archive_testing::WriteTree(directory_.path(), {{kCafeUtf8, "Caf\xC3\xA9 au lait\n"}});
  KELVANE_MAKE_ARCHIVE_OR_SKIP(Archiver::kZip, directory_.path(), "CAFE.ZIP", {kCafeUtf8});
  const std::optional<ArchiveListing> listing = CreateArchiveListing(registry_, (directory_ / "CAFE.ZIP").string());
  ASSERT_TRUE(listing.has_value());
  ASSERT_EQ(listing->count(), 1);
  // The stored bytes stay as they are for the archiver; only the screen's form has the two bytes
  // C3 A9 turned into 82h.
  EXPECT_EQ(listing->entry(1).full_name, kCafeUtf8);
  EXPECT_EQ(listing->entry(1).short_name, "caf\x82.txt    ");
  archive_testing::ExpectListingAgreesWithLsar(directory_ / "CAFE.ZIP", *listing);
}

}  // namespace
}  // namespace kelvane
