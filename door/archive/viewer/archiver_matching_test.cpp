// An entry whose name the archiver would take for another entry too is not
// extracted: the file left would be whichever of them came last.
#include "door/archive/viewer/archiver_matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/zip_writer.h"
#include "door/archive/viewer/testing/viewer_fixture.h"
#include "testsupport/scripted_caller.h"

namespace kelvane {
namespace {

using archive_testing::Archiver;
using archive_testing::MakeStoredZip;
using archive_testing::RarStoredFile;

// Checks the rules on names alone, so it needs no archive and no installed archiver.
TEST(ArchiverMatching, EachKindComparesAsItsArchiverDoes) {
  struct Case {
    ExtractorKind kind;
    std::string chosen;
    std::string other;
    bool taken;
  };
  // The chosen name comes first. The ARJ rows with SUB/DUP.TXT hold both orders, as a bare name
  // reaches into directories but not the other way round.
  const std::vector<Case> cases{
      {ExtractorKind::kZip, "DUP.TXT", "DUP.TXT", true},
      {ExtractorKind::kZip, "DUP.TXT", "dup.txt", false},
      {ExtractorKind::kZip, "DUP.TXT", "SUB/DUP.TXT", false},
      {ExtractorKind::kZip, "A/DUP.TXT", "B/DUP.TXT", false},
      {ExtractorKind::kZip, "A\\DUP.TXT", "A/DUP.TXT", true},
      {ExtractorKind::kArj, "DUP.TXT", "DUP.TXT", true},
      {ExtractorKind::kArj, "DUP.TXT", "SUB/DUP.TXT", true},
      {ExtractorKind::kArj, "SUB/DUP.TXT", "DUP.TXT", false},
      {ExtractorKind::kArj, "A/DUP.TXT", "B/DUP.TXT", false},
      {ExtractorKind::kArj, "DUP.TXT", "dup.txt", false},
      {ExtractorKind::kRar, "DUP.TXT", "dup.txt", true},
      {ExtractorKind::kRar, "DUP.TXT", "DOCS\\DUP.TXT", true},
      {ExtractorKind::kRar, "DOCS\\DUP.TXT", "docs/dup.txt", true},
      {ExtractorKind::kRar, "A\\DUP.TXT", "B\\DUP.TXT", false},
      {ExtractorKind::kRar, "CAF\x90.TXT", "CAF\xC3\x89.TXT", true},
      {ExtractorKind::kRar, "CAF\x90.TXT", "CAFE.TXT", false},
      {ExtractorKind::kSevenZip, "DUP.TXT", "DUP.TXT", true},
      {ExtractorKind::kSevenZip, "DUP.TXT", "dup.txt", false},
      {ExtractorKind::kSevenZip, "DUP.TXT", "DOCS/DUP.TXT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArchiverTakesFor(c.kind, c.chosen, c.other), c.taken)
        << static_cast<int>(c.kind) << " " << c.chosen << " / " << c.other;
  }
}

class DuplicateNamesTest : public testing::ViewerFixture {};

// Enter on an entry of each archive with the real archivers: a name the
// archiver takes for another entry shows nothing (the listing stays, as
// for any entry that cannot be brought out); one it takes for this entry
// alone shows its own text.
TEST_F(DuplicateNamesTest, AnEntryWhoseNameTheArchiverTakesForAnotherShowsNothing) {
  struct Case {
    std::string what;
    std::string archive;  // its name in area 1
    int entry;            // 1-based in the listing
    std::string shown;    // the text shown; empty for none
  };
  std::vector<Case> cases;
  std::vector<testsupport::FileSpec> files;
  // Adds one archive and a case for each listed entry tried in it. entries and shown go together
  // by index, so shown must be at least as long as entries.
  const auto add = [&](std::string what, std::string archive, std::string bytes, std::vector<int> entries,
                       std::vector<std::string> shown) {
    files.push_back(AreaFile(archive, std::move(bytes)));
    for (std::size_t i = 0; i < entries.size(); ++i) cases.push_back({what, archive, entries[i], shown[i]});
  };

  if (archive_testing::ToolInstalled("unzip")) {
    add("zip: two entries DUP.TXT", "TWICE.ZIP", MakeStoredZip({{"DUP.TXT", "Text A\r\n"}, {"DUP.TXT", "Text B\r\n"}}),
        {1, 2}, {"", ""});
    std::vector<archive_testing::ZipEntrySpec> many{{"DUP.TXT", "Text A\r\n"}};
    // The fillers are entries 2 to 201, which puts the second DUP.TXT at 202, out of the listing's
    // reach. The check must therefore go over the stored names and not over the entries listed.
    for (int i = 0; i < 200; ++i) many.push_back({"F" + std::to_string(i) + ".TXT", "filler\r\n"});
    many.push_back({"DUP.TXT", "Text B\r\n"});
    add("zip: the second DUP.TXT behind the 200 listed", "LATE.ZIP", MakeStoredZip(many), {1}, {""});
    // The empty entry has no row, yet its name matches, and extracting it could overwrite the
    // first file with nothing.
    add("zip: an empty DUP.TXT, not listed", "EMPTY.ZIP", MakeStoredZip({{"DUP.TXT", "Text A\r\n"}, {"DUP.TXT", ""}}),
        {1}, {""});
    // Both files would be extracted as DUP.TXT, but ZIP names are compared whole, directory
    // included, so each name picks one entry and each shows its own text.
    add("zip: one name in two directories", "DIRS.ZIP",
        MakeStoredZip({{"A/DUP.TXT", "Text A\r\n"}, {"B/DUP.TXT", "Text B\r\n"}}), {1, 2}, {"Text A", "Text B"});
    // The door reads the local headers, unzip the central directory.
    add("zip: DUP.TXT twice in the central directory, once in the local headers", "CENTRAL.ZIP",
        MakeStoredZip({{"DUP.TXT", "Text A\r\n"}, {"A.TXT", "Text B\r\n", false, false, false, {}, false, "DUP.TXT"}}),
        {1}, {""});
    // Here the door itself meets DUP.TXT twice and refuses both entries before any archiver
    // starts. In CENTRAL.ZIP it meets the name once, so the refusal has to come from the
    // archiver's side.
    add("zip: DUP.TXT twice in the local headers, once in the central directory", "LOCAL.ZIP",
        MakeStoredZip({{"DUP.TXT", "Text A\r\n", false, false, false, {}, false, "A.TXT"}, {"DUP.TXT", "Text B\r\n"}}),
        {1, 2}, {"", ""});
  }
  if (archive_testing::ToolInstalled("arj")) {
    // The second file goes in as DUQ.TXT and is renamed in the finished archive, which leaves two
    // headers with the same name.
    const std::string twice = archive_testing::RenameArjEntry(
        MakeArchive(Archiver::kArjStored, {{"DUP.TXT", "Text A\r\n"}, {"DUQ.TXT", "Text B\r\n"}}, "T.ARJ"), "DUQ.TXT",
        "DUP.TXT");
    add("arj: two entries DUP.TXT", "TWICE.ARJ", twice, {1, 2}, {"", ""});
    // Entry 1 is a bare name and also matches SUB/DUP.TXT, so it shows nothing; entry 2 names its
    // directory and matches itself alone.
    add("arj: DUP.TXT and SUB/DUP.TXT", "SUB.ARJ",
        MakeArchive(Archiver::kArjStored, {{"DUP.TXT", "Text A\r\n"}, {"SUB/DUP.TXT", "Text B\r\n"}}, "S.ARJ"), {1, 2},
        {"", "Text B"});
  }
  if (archive_testing::ToolInstalled("unar") || archive_testing::ToolInstalled("unrar")) {
    // Puts the blocks of a RAR archive around the file blocks: marker and archive header before
    // them, end block after.
    const auto rar = [](const std::string& body) {
      return std::string(archive_testing::kRarMarker) + archive_testing::RarArchiveHeader() + body +
             archive_testing::RarEndBlock();
    };
    add("rar: two entries DUP.TXT", "TWICE.RAR",
        rar(RarStoredFile("DUP.TXT", "Text A\r\n") + RarStoredFile("DUP.TXT", "Text B\r\n")), {1, 2}, {"", ""});
    // The same rule as for SUB.ARJ with the order turned round: the entry with a directory comes
    // first and is shown, the bare README.TXT matches both.
    add("rar: README.TXT and DOCS\\README.TXT", "DOCS.RAR",
        rar(RarStoredFile("DOCS\\README.TXT", "Text A\r\n") + RarStoredFile("README.TXT", "Text B\r\n")), {1, 2},
        {"Text A", ""});
    add("rar: DUP.TXT and dup.txt", "CASE.RAR",
        rar(RarStoredFile("DUP.TXT", "Text A\r\n") + RarStoredFile("dup.txt", "Text B\r\n")), {1}, {""});
    // The door reads the name before the NUL, the archivers its Unicode form.
    add("rar: A.TXT whose Unicode name is DUP.TXT, and DUP.TXT", "UNICODE.RAR",
        rar(archive_testing::RarStoredFileWithUnicodeName("A.TXT", "DUP.TXT", "Text A\r\n") +
            RarStoredFile("DUP.TXT", "Text B\r\n")),
        {2}, {""});
  }
  if (cases.empty()) GTEST_SKIP() << "none of unzip, arj, unar is installed";
  // All archives go into one area and one session serves all cases, so what the fixture has
  // recorded must be told apart for each case below.
  AddArea(files);
  StartViewer();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + ", entry " + std::to_string(c.entry));
    // The highlight starts on entry 1, so entry n needs n - 1 Downs before Enter.
    std::vector<std::string> keys(static_cast<std::size_t>(c.entry - 1),
                                  std::string(testsupport::ScriptedCaller::Down()));
    keys.emplace_back("\r");
    // A text that was shown takes one more key to return to the listing, where q then leaves.
    // Without a text, a second Enter would only try the extraction again.
    if (!c.shown.empty()) keys.emplace_back("\r");
    keys.emplace_back("q");
    screens_.clear();
    images_.clear();
    // Sent() still holds the output of earlier cases, whose "Text A" would otherwise be found
    // here; the search starts at this offset.
    const std::size_t sent_before = Sent().size();
    View(c.archive, keys);
    // With n - 1 Downs and one Enter before it, the screen after Enter has index n: for entry 2,
    // screens_[0] is the start, [1] follows Down and [2] follows Enter.
    const std::vector<std::string>& after_enter = screens_[static_cast<std::size_t>(c.entry)];
    if (c.shown.empty()) {
      EXPECT_EQ(after_enter[0], "   View: " + c.archive) << "nothing shown";
      // The screen alone could miss a text that was sent and then drawn over, so the bytes sent to
      // the caller are searched too.
      EXPECT_EQ(Sent().find("Text ", sent_before), std::string::npos);
    } else {
      EXPECT_EQ(after_enter[0].substr(0, 14), "Viewing file: ");
      EXPECT_EQ(after_enter[2], c.shown);
    }
  }
}

}  // namespace
}  // namespace kelvane
