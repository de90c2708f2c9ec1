/*
 * Drives the archive listing with a scripted caller's keys and checks what they leave on the
 * screen. A test adds its archives as an area, calls StartViewer, then View with the keys. The
 * fixture keeps one screen per key, taken before that key acts, so screens_[0] is the listing as
 * first drawn and screens_[n] the state after n keys. The key lists end with q or Q, since nothing
 * else leaves the listing. Where Enter must start no archiver, a counting runner stands in for
 * RunArchiver.
 */
#include "door/archive/viewer/archive_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "door/archive/testing/archivers.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/zip_writer.h"
#include "door/archive/viewer/testing/viewer_fixture.h"
#include "door/session/key_input.h"
#include "testsupport/scripted_caller.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using archive_testing::Archiver;
using testing::Trimmed;
using testsupport::ScriptedCaller;

const std::string kUp(ScriptedCaller::Up());
const std::string kDown(ScriptedCaller::Down());

// The listing row of an entry as the window shows it.
std::string EntryRow(const std::string& name, int size, int compressed, const std::string& crc) {
  // Trimmed because the stored screen rows carry no trailing blanks; the two leading spaces stay
  // and put the name in column 3.
  return Trimmed("  " + PadRight(name, 12) + " Orgsize " + PadRight(std::to_string(size), 10) + " Compressed " +
                 PadRight(std::to_string(compressed), 10) + " Crc " + crc);
}

class ArchiveViewTest : public testing::ViewerFixture {
 protected:
  // Entry names of the window rows 4 to 22 as shown (columns 3 to 14).
  std::vector<std::string> Names(const std::vector<std::string>& screen) {
    std::vector<std::string> names;
    // Rows count from 1 and the vector from 0. substr(2) throws on a row shorter than two
    // characters, so this is for windows whose 19 rows are all filled, not for emptied rows.
    for (int row = 4; row <= 22; ++row) names.push_back(Trimmed(PadRight(screen[row - 1].substr(2), 12)));
    return names;
  }

  // The entry numbers F001 ... as the rows show them.
  static std::vector<std::string> Numbers(int first, int last) {
    std::vector<std::string> names;
    // Both ends are included: Numbers(19, 37) gives 19 names, one full window.
    for (int i = first; i <= last; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.TXT", i);
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(ArchiveViewTest, FortyEntriesShowNineteenRowsAndTheWindowMovesByEighteen) {
  const std::string zip = MakeArchive(Archiver::kZip, archive_testing::NumberedFiles(40, "F"), "MANY.ZIP");
  if (zip.empty()) GTEST_SKIP() << "zip is not installed (tools/deps.sh test installs it)";
  AddArea({AreaFile("MANY.ZIP", zip)});
  StartViewer();
  // R is 18 here, so the window shows 19 rows. Eighteen Downs reach entry 19 without moving it;
  // the next one moves the top entry from 1 to 1 + 18 = 19.
  std::vector<std::string> keys(18, kDown);  // to entry 19, the last row
  keys.push_back(kDown);                     // entry 20
  keys.push_back(kUp);                       // entry 19
  keys.push_back(kUp);                       // entry 18
  keys.push_back("q");
  View("MANY.ZIP", keys);

  EXPECT_EQ(Names(screens_[0]), Numbers(1, 19));
  EXPECT_EQ(Names(screens_[18]), Numbers(1, 19)) << "entry 19 is still on the first window";
  // Down on entry 19 shows entries 19 to 37 with entry 20 highlighted.
  EXPECT_EQ(Names(screens_[19]), Numbers(19, 37));
  // Entry 20 is the second of the entries 19 to 37, so its highlight is in screen row 5.
  EXPECT_EQ(AttributeAt(19, 3, 5), 0x1F) << "the highlight in the tag bar colours";
  EXPECT_EQ(Names(screens_[20]), Numbers(19, 37));
  // Up on entry 19 goes back to entries 1 to 19.
  EXPECT_EQ(Names(screens_[21]), Numbers(1, 19));
}

TEST_F(ArchiveViewTest, FiveEntriesFillFiveRowsAndEmptyTheSixth) {
  std::vector<archive_testing::ZipEntrySpec> entries;
  // The sizes run from 100 to 500 so that rows cannot be mixed up, and the entries are stored, so
  // both sizes in a row are equal. The directory DOCS must not appear in the short name.
  for (int i = 1; i <= 5; ++i) entries.push_back({"DOCS/PART" + std::to_string(i) + ".TXT", std::string(100 * i, 'p')});
  AddArea({AreaFile("FIVE.ZIP", archive_testing::MakeStoredZip(entries))});
  StartViewer();
  View("FIVE.ZIP", {"q"});
  const std::vector<std::string>& screen = screens_[0];
  EXPECT_EQ(screen[0], "   View: FIVE.ZIP");
  EXPECT_EQ(AttributeAt(0, 4, 1), 15 + 16 * 1) << "StatusHighColor on StatusBackColor";
  // The status text starts in column 4 and is 24 characters wide, so column 27 is its last one,
  // well past the end of "View: FIVE.ZIP".
  EXPECT_EQ(AttributeAt(0, 27, 1), 15 + 16 * 1) << "24 characters";
  EXPECT_EQ(screen[3], EntryRow("PART1.TXT", 100, 100, CrcText32(archive_testing::Crc32(std::string(100, 'p')))));
  EXPECT_EQ(screen[7].substr(0, 11), "  PART5.TXT");
  // V is 5, the smaller of 5 entries and 18, so the window has 6 rows, 4 to 9; screen[8] is row 9.
  EXPECT_EQ(screen[8], "") << "the row below the last entry is emptied";
  EXPECT_EQ(AttributeAt(0, 3, 4), 0x1F) << "entry 1 highlighted";
  EXPECT_EQ(AttributeAt(0, 3, 5), 7) << "FileNameColor";
  EXPECT_EQ(AttributeAt(0, 16, 5), 8) << "FileSizeColor";
}

TEST_F(ArchiveViewTest, OnlyQLeavesTheListing) {
  AddArea({AreaFile("ONE.ZIP", archive_testing::MakeStoredZip({{"A.TXT", "a"}}))});
  StartViewer();
  View("ONE.ZIP", {"ESC", "x", "\x1b[D", " ", "Q"});
  // Five screens for five keys show that the listing was still reading after the first four, the
  // cursor-left sequence among them.
  ASSERT_EQ(screens_.size(), 5u);
  for (const std::vector<std::string>& screen : screens_) EXPECT_EQ(screen[3].substr(0, 7), "  A.TXT");
  EXPECT_FALSE(Viewer(door()).TextShown);
}

TEST_F(ArchiveViewTest, ArcAndLhaEntriesAreListedButEnterRunsNoArchiver) {
  for (const Archiver archiver : {Archiver::kArc, Archiver::kLhaLevel1}) {
    const std::string bytes = MakeArchive(archiver, {{"README.TXT", "Read me\r\n"}}, "X.ARC");
    if (bytes.empty()) GTEST_SKIP() << archive_testing::ArchiverProgram(archiver) << " is not installed";
  }
  AddArea({AreaFile("X.ARC", MakeArchive(Archiver::kArc, {{"README.TXT", "Read me\r\n"}}, "X.ARC")),
           AreaFile("X.LZH", MakeArchive(Archiver::kLhaLevel1, {{"README.TXT", "Read me\r\n"}}, "X.LZH"))});
  StartViewer();
  int runs = 0;
  Viewer(door()).extraction.runner = [&runs](DoorSession&, const ArchiverRun&) {
    ++runs;
    return ArchiverEnd::kEnded;
  };
  for (const std::string name : {"X.ARC", "X.LZH"}) {
    SCOPED_TRACE(name);
    // Cleared so that for each archive index 0 is the screen before Enter and 1 the one after it.
    screens_.clear();
    View(name, {"\r", "q"});
    EXPECT_EQ(screens_[1][3].substr(0, 12), "  README.TXT");
    EXPECT_EQ(screens_[1], screens_[0]) << "nothing was shown";
  }
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(fs::exists(SessionHostDir() / "EXTRACT.LST"));
}

TEST_F(ArchiveViewTest, AnArchiveWithoutEntriesDoesNothingOnEnter) {
  // Neither a directory nor an empty file is listed, so the archive has entries but the listing
  // has none. Down is sent too, as there is no entry to move to.
  AddArea({AreaFile("EMPTY.ZIP", archive_testing::MakeStoredZip({{"DIR/", ""}, {"EMPTY.TXT", ""}}))});
  StartViewer();
  int runs = 0;
  Viewer(door()).extraction.runner = [&runs](DoorSession&, const ArchiverRun&) {
    ++runs;
    return ArchiverEnd::kEnded;
  };
  View("EMPTY.ZIP", {"\r", kDown, "q"});
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(screens_[0][3], "");
  EXPECT_EQ(screens_[0][0].substr(3, 15), "View: EMPTY.ZIP");
}

}  // namespace
}  // namespace kelvane
