/*
 * Tests format detection in three layers: the registry alone, with fake readers whose answers are
 * fixed; start bytes that must be recognised at position 0; and program stubs with an archive
 * placed just inside or just outside a search window. The parameterised tests write one file per
 * row, run detection over it through archive_testing::DetectedFile and compare the reader's kind
 * and reading position with the row. Rows that need an archiver or the shared archives are skipped
 * when these are absent.
 */
#include "door/archive/archive_registry.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "door/archive/archive_listing.h"
#include "door/archive/testing/archivers.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/listing_checks.h"
#include "door/archive/testing/tool_runner.h"
#include "testsupport/case_names.h"
#include "testsupport/program_drives.h"

namespace kelvane {
namespace {

using testsupport::PrintTo;

namespace fs = std::filesystem;
using namespace std::string_literals;
using archive_testing::Archiver;
using archive_testing::MakeSfx;
using archive_testing::ReadBytes;
using archive_testing::TempDirectory;
using archive_testing::WriteBytes;

// A reader that answers detection as told and counts how often it is asked.
class FakeReader : public Archive {
 public:
  // The counter may be null when nobody counts; otherwise the int must stay alive as long as
  // Detect can be called, since only its address is kept.
  FakeReader(bool answer, int* asked) : Archive(ExtractorKind::kNone), answer_(answer), asked_(asked) {}
  void FindFirst() override { EndWalk(EndReason::kEndOfArchive); }
  void FindNext() override { EndWalk(EndReason::kEndOfArchive); }
  bool Detect(std::span<const std::uint8_t>, std::size_t) override {
    // Starts as ArjArchive::Detect does, so that the archive path is also checked after a reader
    // has reinitialised itself.
    Reinitialise();
    if (asked_ != nullptr) ++*asked_;
    return answer_;
  }

 private:
  bool answer_;
  int* asked_;
};

// RarArchive and Rar5Archive both report kRar, so the kind stands twice in a row and the list
// fixes the place of the pair, not the order within it.
TEST(ArchiveRegistryTest, StandardRegistryHoldsTheSevenReadersInTheirOrder) {
  const ArchiveRegistry registry = MakeStandardRegistry();
  std::vector<ExtractorKind> kinds;
  for (std::size_t i = 0; i < registry.count(); ++i) kinds.push_back(registry.reader(i).extractor_kind());
  EXPECT_EQ(kinds, (std::vector{ExtractorKind::kZip, ExtractorKind::kArj, ExtractorKind::kLha, ExtractorKind::kArc,
                                ExtractorKind::kRar, ExtractorKind::kRar, ExtractorKind::kSevenZip}));
}

// Sixteen is kCapacity. The seventeenth reader is refused and count() stays at 16, which keeps
// each index below count() inside the array.
TEST(ArchiveRegistryTest, RegistrationsBeyondSixteenAreIgnored) {
  ArchiveRegistry registry;
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(registry.Register(std::make_unique<FakeReader>(false, nullptr)));
  EXPECT_FALSE(registry.Register(std::make_unique<FakeReader>(true, nullptr)));
  EXPECT_EQ(registry.count(), 16u);
}

// Gives each test a fresh directory and its own standard registry, so that no reader state is
// carried from one test to the next.
class DetectionTest : public ::testing::Test {
 protected:
  fs::path Write(const std::string& name, std::string_view bytes) {
    WriteBytes(directory_ / name, bytes);
    return directory_ / name;
  }
  TempDirectory directory_;
  ArchiveRegistry registry_ = MakeStandardRegistry();
};

// The first fake refuses, the second accepts and the third would accept as well, so its count of 0
// shows that the search stops at the first yes. The reader and its path can still be looked at
// after the temporary DetectedFile is gone, because the registry owns the reader.
TEST_F(DetectionTest, TheFirstReaderThatAnswersIsTakenAndTheRestAreNotAsked) {
  ArchiveRegistry registry;
  int first_asked = 0;
  int second_asked = 0;
  int third_asked = 0;
  registry.Register(std::make_unique<FakeReader>(false, &first_asked));
  registry.Register(std::make_unique<FakeReader>(true, &second_asked));
  registry.Register(std::make_unique<FakeReader>(true, &third_asked));
  const fs::path file = Write("ANY.BIN", "x");
  EXPECT_EQ(archive_testing::DetectedFile(registry, file.string()).reader, &registry.reader(1));
  EXPECT_EQ(registry.reader(1).archive_path(), file.string());
  EXPECT_EQ(first_asked, 1);
  EXPECT_EQ(second_asked, 1);
  EXPECT_EQ(third_asked, 0);
}

TEST_F(DetectionTest, AZipIsTakenByTheZipReaderBeforeAnyOtherIsAsked) {
  ArchiveRegistry registry = MakeStandardRegistry();
  int asked = 0;
  // The fake becomes the eighth reader and accepts anything. Had the seven before it all refused,
  // it would be asked and the counter would be 1.
  registry.Register(std::make_unique<FakeReader>(true, &asked));
  archive_testing::DetectedFile detected(registry, Write("A.ZIP", "PK\x03\x04"s + std::string(60, '\0')).string());
  const Archive* reader = detected.reader;
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->extractor_kind(), ExtractorKind::kZip);
  EXPECT_EQ(asked, 0);
}

struct PlainCase {
  std::string name;
  std::string bytes;
  std::optional<ExtractorKind> kind;  // none: not an archive
};

// Takes the directory and registry from DetectionTest and adds one PlainCase per run.
class PlainFormTest : public DetectionTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainFormTest, StartBytesDecide) {
  // The file has the same neutral name in each row, so only its bytes can decide.
  archive_testing::DetectedFile detected(registry_, Write("FILE.BIN", GetParam().bytes).string());
  const Archive* reader = detected.reader;
  if (!GetParam().kind) {
    EXPECT_EQ(reader, nullptr);
    return;
  }
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->extractor_kind(), *GetParam().kind);
  // A plain archive starts with the file, so the walk has to begin at 0, also for a program that
  // was first searched for an embedded archive.
  EXPECT_EQ(reader->reading_position(), 0);
}

// Literals with a NUL inside carry the s suffix, as a plain literal would end at the first NUL. A
// one-byte file is enough for ARC because the byte behind it is read from the zeroed buffer: 1Ah
// is followed by 00h. In the rows with two forms the registry order decides: ARJ is asked second,
// LHA third and ARC fourth. ProgramAlone is 30002 bytes long, more than detection reads.
INSTANTIATE_TEST_SUITE_P(Bytes, PlainFormTest,
                         ::testing::Values(PlainCase{"Zip", "PK\x03\x04", ExtractorKind::kZip},
                                           PlainCase{"ZipCentralOnly", "PK\x05\x06", std::nullopt},
                                           PlainCase{"Arj", "\x60\xEA", ExtractorKind::kArj},
                                           // LHA: bytes 2, 3 and 6; bytes 4 and 5 are not looked at.
                                           PlainCase{"Lha", "\x1B\xC6-lh5-", ExtractorKind::kLha},
                                           PlainCase{"LhaAnyMethod", "\x00\x00-l\xFF\xFF-"s, ExtractorKind::kLha},
                                           PlainCase{"LhaWithoutClosingDash", "\x1B\xC6-lh5x", std::nullopt},
                                           PlainCase{"Arc", "\x1A\x08", ExtractorKind::kArc},
                                           PlainCase{"ArcEndMarkerOnly", "\x1A"s, ExtractorKind::kArc},
                                           PlainCase{"HyperIsNotArc", "\x1AHP", std::nullopt},
                                           PlainCase{"StIsNotArc", "\x1AST", std::nullopt},
                                           PlainCase{"Rar", "Rar!\x1A\x07\x00"s, ExtractorKind::kRar},
                                           PlainCase{"Rar5", "Rar!\x1A\x07\x01\x00"s, ExtractorKind::kRar},
                                           PlainCase{"RarOfAnotherVersion", "Rar!\x1A\x07\x02\x00"s, std::nullopt},
                                           PlainCase{"SevenZip", "7z\xBC\xAF\x27\x1C"s, ExtractorKind::kSevenZip},
                                           PlainCase{"SevenZipCut", "7z\xBC\xAF\x27"s, std::nullopt},
                                           // Two plain forms at once: the earlier reader of the registry wins.
                                           PlainCase{"ArcAndLhaIsLha", "\x1A\x00-lh0-"s, ExtractorKind::kLha},
                                           PlainCase{"ArjAndLhaIsArj", "\x60\xEA-lh0-", ExtractorKind::kArj},
                                           // A DOS program whose windows hold nothing falls back to the plain
                                           // forms at position 0.
                                           PlainCase{"ProgramWithLhaPlainForm", "MZ-lx1-", ExtractorKind::kLha},
                                           PlainCase{"ProgramAlone", "MZ" + std::string(30000, '\0'), std::nullopt},
                                           PlainCase{"Text", "Just a text file.\r\n", std::nullopt}),
                         testsupport::CaseName());

// An empty file gives no bytes, and ArchiveFile::ReadAt returns 0 when the file cannot be opened
// or read; DetectArchive then returns null without asking a reader. The .ZIP names show that an
// extension alone counts for nothing.
TEST_F(DetectionTest, EmptyMissingAndUnreadableFilesAreNotArchives) {
  EXPECT_EQ(archive_testing::DetectedFile(registry_, Write("EMPTY.ZIP", "").string()).reader, nullptr);
  EXPECT_EQ(archive_testing::DetectedFile(registry_, (directory_ / "MISSING.ZIP").string()).reader, nullptr);
  fs::create_directory(directory_ / "DIR.ZIP");
  EXPECT_EQ(archive_testing::DetectedFile(registry_, (directory_ / "DIR.ZIP").string()).reader, nullptr);
}

// The file is written in upper case and asked for in lower case through a drive letter, so both
// the drive and the case have to be resolved.
TEST_F(DetectionTest, DosPathsAreResolvedAndNeverCut) {
  const std::string zip = "PK\x03\x04"s + std::string(60, '\0');
  Write("PKZ204G.ZIP", zip);
  std::optional<testsupport::ProgramDrive> drive_f(std::in_place, 'F', directory_.path());
  archive_testing::DetectedFile detected(registry_, "F:\\pkz204g.zip");
  const Archive* reader = detected.reader;
  // The drive is needed only while the file is detected. The reader must still report the DOS path
  // exactly as it was given, not the host path behind it.
  drive_f.reset();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->archive_path(), "F:\\pkz204g.zip");

  // A path longer than 127 characters is opened whole; its first 127
  // characters name another file, which is not taken for it.
  const std::string prefix = directory_.path().string() + "/";
  // Pads the name so that prefix and name together are exactly 127 characters: a prefix of 40
  // takes 87 letters. The prefix itself has to be shorter than 127, or the unsigned subtraction
  // would wrap.
  const std::string name = std::string(127 - prefix.size(), 'n');
  // The shorter file is a recognisable ZIP as well. A path cut to 127 characters would therefore
  // find an archive, and the check of the missing file at the end would see a reader instead of
  // null.
  Write(name, zip);
  const fs::path file = Write(name + "_LONGER.ZIP", zip);
  ASSERT_GT(file.string().size(), 127u);
  archive_testing::DetectedFile longer(registry_, file.string());
  ASSERT_NE(longer.reader, nullptr);
  EXPECT_EQ(longer.reader->archive_path(), file.string());
  EXPECT_EQ(archive_testing::DetectedFile(registry_, prefix + name + "_MISSING.ZIP").reader, nullptr);
}

// Self-extracting forms: a DOS program stub with a real archive behind it,
// at offsets inside and just outside each window.
struct SfxCase {
  std::string name;
  ExtractorKind format;
  // Where the archive's first byte lies in the finished program.
  std::size_t archive_offset;
  std::optional<std::int32_t> position;  // none: not an archive
  // It ends directly before the archive: four bytes in front of an archive at 8404 fill 8400 to
  // 8403.
  std::string tail = {};                 // the stub's last bytes
  // Pairs of offset and bytes, written over the finished program; an offset must not lie beyond
  // its end, where std::string::replace throws.
  std::vector<std::pair<std::size_t, std::string>> decoys = {};
  // The ARJ rows look at the main header alone where the file header and
  // the end header behind it would fall into a window as well.
  bool whole_archive = true;
};

// Holds only the directory in which archives are made and programs written; the test makes its own
// registry.
class SfxWindowTest : public ::testing::TestWithParam<SfxCase> {
 protected:
  // A real archive of one entry, so that it holds its format's marker
  // once; empty when the archiver is not installed. Each test makes only
  // the one it needs (CTest runs every test in a process of its own).
  std::string ArchiveOf(ExtractorKind kind) {
    // Maps a format to the archiver that makes it and the file name it is given. RAR has no row
    // and is answered from a fixture before the lookup, since at() throws for a kind that is not
    // in the map.
    static const std::map<ExtractorKind, std::pair<Archiver, std::string>> kMade = {
        {ExtractorKind::kZip, {Archiver::kZip, "ONLY.ZIP"}},
        {ExtractorKind::kArj, {Archiver::kArjStored, "ONLY.ARJ"}},
        {ExtractorKind::kLha, {Archiver::kLhaLevel0, "ONLY.LZH"}},
        {ExtractorKind::kArc, {Archiver::kArc, "ONLY.ARC"}}};
    if (kind == ExtractorKind::kRar) return ReadBytes(archive_testing::FixturePath("rar/testfile.rar3.rar"));
    const auto& [archiver, name] = kMade.at(kind);
    if (!archive_testing::ToolInstalled(archive_testing::ArchiverProgram(archiver))) return {};
    archive_testing::WriteTree(directory_.path(), {{"ONLY.TXT", std::string(3000, 'k')}});
    // A non-empty result counts as a failed run. It gives an empty string like a missing archiver
    // does, and the caller then skips the row.
    if (!archive_testing::RunArchiver(archiver, directory_.path(), name, {"ONLY.TXT"}).empty()) return {};
    return ReadBytes(directory_ / name);
  }

  TempDirectory directory_;
};

// Cuts the archive behind its main header: 4 bytes for id and size word, the basic header, 4 bytes
// of CRC and the 2-byte size of the first extended header. A basic size of 43 gives 53 bytes. The
// casts keep a size byte of 80h or more from being sign-extended. The archive must hold at least 4
// bytes, and a main header with extended headers would be cut in front of the first one.
std::string ArjMainHeader(const std::string& archive) {
  const std::size_t basic_size = static_cast<std::uint8_t>(archive[2]) | (static_cast<std::uint8_t>(archive[3]) << 8);
  return archive.substr(0, 4 + basic_size + 4 + 2);
}

// Each row builds a program, detects it and, when a whole archive was embedded, compares its
// listing with that of the bare archive. Rows without a position must find no reader at all, not
// merely none of the row's format.
TEST_P(SfxWindowTest, FindsTheArchiveOnlyInsideItsWindow) {
  const SfxCase& c = GetParam();
  if (c.format == ExtractorKind::kRar) KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES();
  const std::string archive = ArchiveOf(c.format);
  if (archive.empty()) GTEST_SKIP() << "the archiver of this format is not installed";
  const std::string bytes = c.whole_archive ? archive : ArjMainHeader(archive);
  std::string program = MakeSfx(bytes, c.archive_offset, c.tail);
  // Decoys go in after the program is built, and each replaces as many bytes as it has, so the
  // archive stays at its offset.
  for (const auto& [offset, decoy] : c.decoys) program.replace(offset, decoy.size(), decoy);
  const fs::path file = directory_ / (c.name + ".EXE");
  WriteBytes(file, program);

  const ArchiveRegistry registry = MakeStandardRegistry();
  archive_testing::DetectedFile detected(registry, file.string());
  Archive* reader = detected.reader;
  if (!c.position) {
    EXPECT_EQ(reader, nullptr);
    return;
  }
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->extractor_kind(), c.format);
  EXPECT_EQ(reader->reading_position(), *c.position);
  // Behind a main header alone there are no file headers to list, so these rows end with the
  // position.
  if (!c.whole_archive) return;

  // The program lists what the archive alone lists.
  const fs::path plain = directory_ / (c.name + ".PLAIN");
  WriteBytes(plain, archive);
  const std::optional<ArchiveListing> from_program = CreateArchiveListing(registry, file.string());
  const std::optional<ArchiveListing> from_archive = CreateArchiveListing(registry, plain.string());
  ASSERT_TRUE(from_program && from_archive);
  EXPECT_EQ(from_program->entries(), from_archive->entries());
  // Two empty listings would compare equal, so at least one entry is required.
  EXPECT_GT(from_program->count(), 0);
  archive_testing::ExpectListingAgreesWithLsar(plain, *from_archive);
}

// The size word is little-endian: 54h 0Bh is 0B54h, or 2900, and the reader accepts only sizes
// below that.
const std::string kArjDecoyTooLong = "\x60\xEA\x54\x0B\x1E";    // size 2900
// 2Ch 01h is 300, which is below the size limit, but 300 less the first part of 1Eh (30) leaves
// 270, and the reader wants less than 256.
const std::string kArjDecoyLongName = "\x60\xEA\x2C\x01\x1E";   // size 300, 270 bytes of name
// 16 less 30 is -14, which becomes 65522 in 16 bits and fails the same test for less than 256. The
// s suffix keeps the bytes from the 00h onwards.
const std::string kArjDecoyWrapping = "\x60\xEA\x10\x00\x1E"s;  // size 16 below its first part

constexpr auto kZip = ExtractorKind::kZip;
constexpr auto kArj = ExtractorKind::kArj;
constexpr auto kLha = ExtractorKind::kLha;
constexpr auto kArc = ExtractorKind::kArc;
constexpr auto kRar = ExtractorKind::kRar;
// Marks a row that must not be recognised. It is std::nullopt, unlike ExtractorKind::kNone, which
// FakeReader passes to its base.
constexpr std::nullopt_t kNone = std::nullopt;

// The rows come in pairs around each limit: the last offset that is found and the first that is
// not. ARJ windows are searched in the order 6000 to 6299, 14000 to 14999, 10950 to 16999, so
// 13999 and 15000 are found only by the third. An LHA header at 1997 has its "-lh" at 1999, while
// one at 1998 has it at 2000, too late. An ARC archive at 9003 has its mark at 8999, and one at
// 9004 has it at 9000.
INSTANTIATE_TEST_SUITE_P(
    Windows, SfxWindowTest,
    ::testing::Values(
        SfxCase{"ZipAt14000", kZip, 14000, 14000}, SfxCase{"ZipAt14500", kZip, 14500, 14500},
        SfxCase{"ZipAt15999", kZip, 15999, 15999}, SfxCase{"ZipAt13999", kZip, 13999, kNone},
        SfxCase{"ZipAt16000", kZip, 16000, kNone}, SfxCase{"ArjAt6000", kArj, 6000, 6000},
        SfxCase{"ArjAt14000", kArj, 14000, 14000},
        SfxCase{.name = "ArjAt6299", .format = kArj, .archive_offset = 6299, .position = 6299, .whole_archive = false},
        SfxCase{.name = "ArjAt5999", .format = kArj, .archive_offset = 5999, .position = kNone, .whole_archive = false},
        SfxCase{.name = "ArjAt6300", .format = kArj, .archive_offset = 6300, .position = kNone, .whole_archive = false},
        SfxCase{
            .name = "ArjAt14999", .format = kArj, .archive_offset = 14999, .position = 14999, .whole_archive = false},
        // The third window overlaps the second on both sides.
        SfxCase{
            .name = "ArjAt13999", .format = kArj, .archive_offset = 13999, .position = 13999, .whole_archive = false},
        SfxCase{
            .name = "ArjAt15000", .format = kArj, .archive_offset = 15000, .position = 15000, .whole_archive = false},
        SfxCase{
            .name = "ArjAt10950", .format = kArj, .archive_offset = 10950, .position = 10950, .whole_archive = false},
        SfxCase{
            .name = "ArjAt16999", .format = kArj, .archive_offset = 16999, .position = 16999, .whole_archive = false},
        SfxCase{
            .name = "ArjAt10949", .format = kArj, .archive_offset = 10949, .position = kNone, .whole_archive = false},
        SfxCase{
            .name = "ArjAt17000", .format = kArj, .archive_offset = 17000, .position = kNone, .whole_archive = false},
        // Header ids whose size words fail the test are passed over, within
        // the first window and before the second.
        SfxCase{.name = "ArjDecoysInFirstWindow",
                .format = kArj,
                .archive_offset = 6200,
                .position = 6200,
                .decoys = {{6000, kArjDecoyTooLong}, {6050, kArjDecoyLongName}, {6100, kArjDecoyWrapping}},
                .whole_archive = false},
        SfxCase{.name = "ArjDecoyBeforeSecondWindow",
                .format = kArj,
                .archive_offset = 14100,
                .position = 14100,
                .decoys = {{6100, kArjDecoyTooLong}},
                .whole_archive = false},
        // LHA: the method id "-lh" below 2000, the header two bytes before it.
        SfxCase{"LhaAt1997", kLha, 1997, 1997}, SfxCase{"LhaAt1998", kLha, 1998, kNone},
        SfxCase{"LhaAt100", kLha, 100, 100},
        // ARC: "it?" 00h 1Ah within 8400 to 8999, the archive at the 1Ah.
        SfxCase{"ArcAt8404", kArc, 8404, 8404, "it?\0"s}, SfxCase{"ArcAt9003", kArc, 9003, 9003, "it?\0"s},
        SfxCase{"ArcAt8403", kArc, 8403, kNone, "it?\0"s}, SfxCase{"ArcAt9004", kArc, 9004, kNone, "it?\0"s},
        SfxCase{"ArcWithoutMark", kArc, 8600, kNone},
        // RAR: the marker block within 6000 to 7499.
        SfxCase{"RarAt6000", kRar, 6000, 6000}, SfxCase{"RarAt7499", kRar, 7499, 7499},
        SfxCase{"RarAt5999", kRar, 5999, kNone}, SfxCase{"RarAt7500", kRar, 7500, kNone}),
    testsupport::CaseName());

// LArc: "-lz" below 1000 comes before "-lh", and the search also applies
// to a program that is not an MZ file but carries the text "LARC V".
struct LarcCase {
  std::string name;
  std::string stub;  // the bytes before the LArc archive
  // Where the header must be found, two bytes before "-lz"; none when no reader may accept the
  // file.
  std::optional<std::int32_t> position;
};

// Uses the fixture's standard registry, so the readers asked before LHA have to refuse the stub as
// well.
class LarcSfxTest : public DetectionTest, public ::testing::WithParamInterface<LarcCase> {};

TEST_P(LarcSfxTest, FindsTheLzHeader) {
  KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES();
  const std::string archive = ReadBytes(archive_testing::FixturePath("lzh/larc333/lz4.lzs"));
  // With the shared archives present this file has to be among them, so an empty read is a failure
  // and not a reason to skip.
  ASSERT_FALSE(archive.empty());
  archive_testing::DetectedFile detected(registry_, Write("LARC.COM", GetParam().stub + archive).string());
  const Archive* reader = detected.reader;
  if (!GetParam().position) {
    EXPECT_EQ(reader, nullptr);
    return;
  }
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->extractor_kind(), ExtractorKind::kLha);
  EXPECT_EQ(reader->reading_position(), *GetParam().position);
}

// Makes a stub that does not begin with "MZ", so only the text can mark it as a LArc program. A
// mark position at or beyond the size leaves the text out. The size must be at least 1, and the
// text needs six bytes before the end, or replace would lengthen the stub and move the archive:
// 991 + 6 is just 997.
std::string ComStub(std::size_t size, std::size_t larc_mark_at) {
  std::string stub(size, '\x90');
  stub[0] = '\xEB';
  if (larc_mark_at < size) stub.replace(larc_mark_at, 6, "LARC V");
  return stub;
}

// The archive follows the stub directly, so a stub of 997 bytes puts "-lz" at 999, the last offset
// searched, and one of 998 puts it at 1000. In LzBeforeLh the stub is 600 bytes, "-lh5-" and 100
// NULs, 705 in all. Its "-lh" at 600 is inside the LHA window and would give 598 if it were
// searched first; the expected 705 shows that "-lz" at 707 is preferred.
INSTANTIATE_TEST_SUITE_P(
    Stubs, LarcSfxTest,
    ::testing::Values(LarcCase{"MarkNearItsLimit", ComStub(997, 991), 997},
                      LarcCase{"MarkAt1000", ComStub(1010, 1000), std::nullopt},
                      LarcCase{"LzAt999", ComStub(997, 10), 997}, LarcCase{"LzAt1000", ComStub(998, 10), std::nullopt},
                      LarcCase{"LzBeforeLh", MakeSfx("", 600, "") + "-lh5-" + std::string(100, '\0'), 705}),
    testsupport::CaseName());

}  // namespace
}  // namespace kelvane
