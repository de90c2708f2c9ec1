// Enter on an archive entry: the real archivers (through the wrappers and
// the launcher) extract it into the node's extraction directory and the
// viewer shows it, nested archives included; and what an uploader's
// archive must not be able to do, each with an archive of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "door/archive/testing/archivers.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/listing_checks.h"
#include "door/archive/testing/rar5_writer.h"
#include "door/archive/testing/zip_writer.h"
#include "door/archive/viewer/archive_view.h"
#include "door/archive/viewer/extract_entry.h"
#include "door/archive/viewer/extraction_dir.h"
#include "door/archive/viewer/testing/viewer_fixture.h"
#include "door/session/door_end.h"
#include "door/session/program_paths.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;
using archive_testing::Archiver;
using archive_testing::MakeStoredZip;
using testsupport::ScriptedCaller;

const std::string kDown(ScriptedCaller::Down());

// The directory an archiver is started in, as this process reaches it.
fs::path HeldDir(const ArchiverRun& run) {
  return fs::path("/proc/self/fd") / std::to_string(run.working_dir_fd);
}

class ExtractionTest : public testing::ViewerFixture {
 protected:
  void SetUp() override {
    for (const char* tool : {"unzip", "zip"}) {
      if (!archive_testing::ToolInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
    }
  }

  // The files below TEMP (the node's extraction directories).
  std::set<std::string> TempTree() {
    return fs::exists(TempHostDir()) ? testsupport::HostTree(TempHostDir()) : std::set<std::string>{};
  }
  bool InSessionDir(const std::string& name) { return fs::exists(SessionHostDir() / name); }

  // A probe that keeps what the session and TEMP hold before each key.
  void KeepFiles() {
    probe = [this](std::size_t) {
      temp_trees_.push_back(TempTree());
      lists_.push_back(InSessionDir("EXTRACT.LST"));
      screen_files_.push_back(InSessionDir("1.KVL") || InSessionDir("1.kvl"));
    };
  }

  std::vector<std::set<std::string>> temp_trees_;
  std::vector<bool> lists_;
  std::vector<bool> screen_files_;
  std::string node1_file_;
};

TEST_F(ExtractionTest, AZipEntryIsShownAndTheListingComesBackExactly) {
  const std::string zip = MakeArchive(
      Archiver::kZip, {{"README.TXT", "Read me first\r\n"}, {"DOCS/ORDER.TXT", "Order now\r\n"}}, "DEMO.ZIP");
  AddArea({AreaFile("DEMO.ZIP", zip)});
  StartViewer();
  KeepFiles();
  View("DEMO.ZIP", {kDown, "\r", "\r", "\r", "\r", "q"});
  ASSERT_EQ(screens_.size(), 6u);
  // Enter on DOCS/ORDER.TXT: the text, from the node's extraction directory.
  EXPECT_EQ(screens_[2][0], "Viewing file: ...\\ORDER.TXT");
  EXPECT_EQ(screens_[2][2], "Order now");
  EXPECT_EQ(temp_trees_[2], (std::set<std::string>{"KVL0", "KVL0/1", "KVL0/1/ORDER.TXT"}));
  EXPECT_FALSE(lists_[2]) << "EXTRACT.LST lives only while the archiver runs";
  EXPECT_TRUE(screen_files_[2]) << "1.KVL holds the listing meanwhile";
  // After -ENTER- the listing is back as it was, from 1.KVL, which is gone.
  EXPECT_TRUE(SameScreens(1, 3));
  EXPECT_FALSE(screen_files_[3]);
  EXPECT_EQ(temp_trees_[3], (std::set<std::string>{"KVL0", "KVL0/1"})) << "the extracted file is deleted";
  // Enter on the same entry again shows it again.
  EXPECT_EQ(screens_[4][2], "Order now");
  EXPECT_TRUE(SameScreens(1, 5));
  EXPECT_EQ(Viewer(door()).ViewerDepth, 0);
}

TEST_F(ExtractionTest, ArchivesInsideAZipAreListedInTheirTurn) {
  if (!archive_testing::ToolInstalled("arj")) GTEST_SKIP() << "arj is not installed";
  const std::string inner_zip = MakeArchive(Archiver::kZip, {{"DEEP.TXT", "From the inner zip\r\n"}}, "INNER.ZIP");
  const std::string inner_arj =
      MakeArchive(Archiver::kArj, {{"ONE.TXT", "one\r\n"}, {"TWO.TXT", "From the inner arj\r\n"}}, "INNER.ARJ");
  const std::string outer = MakeStoredZip({{"INNER.ZIP", inner_zip}, {"SUB/INNER.ARJ", inner_arj}});
  AddArea({AreaFile("OUTER.ZIP", outer)});
  StartViewer();
  KeepFiles();
  View("OUTER.ZIP", {"\r", "\r", "\r", "q", kDown, "\r", kDown, "\r", "\r", "q", "q"});
  ASSERT_EQ(screens_.size(), 11u);
  // The inner ZIP: its own status and entries, 1.KVL kept meanwhile.
  EXPECT_EQ(screens_[1][0], "   View: INNER.ZIP");
  EXPECT_EQ(screens_[1][3].substr(0, 10), "  DEEP.TXT");
  EXPECT_EQ(screens_[1][4], "") << "the outer listing's second row is gone";
  EXPECT_TRUE(screen_files_[1]);
  // Its text, two levels down.
  EXPECT_EQ(screens_[2][2], "From the inner zip");
  EXPECT_EQ(temp_trees_[2], (std::set<std::string>{"KVL0", "KVL0/1", "KVL0/1/INNER.ZIP", "KVL0/2", "KVL0/2/DEEP.TXT"}));
  // Back in the inner listing, exactly, from 2.KVL.
  EXPECT_TRUE(SameScreens(1, 3));
  // Q: the outer listing's rows and status again, 1.KVL gone.
  EXPECT_EQ(screens_[4][0], "   View: OUTER.ZIP");
  EXPECT_EQ(screens_[4][3].substr(0, 11), "  INNER.ZIP");
  EXPECT_EQ(screens_[4][4].substr(0, 11), "  INNER.ARJ");
  EXPECT_FALSE(screen_files_[4]);
  // The ARJ inside the ZIP, and a text of it.
  EXPECT_EQ(screens_[6][0], "   View: INNER.ARJ");
  EXPECT_EQ(screens_[8][2], "From the inner arj");
  EXPECT_EQ(temp_trees_[10], (std::set<std::string>{"KVL0", "KVL0/1", "KVL0/2"}));
  EXPECT_EQ(Viewer(door()).ViewerDepth, 0);
}

// The extracted inner archive's host path is well over 127 characters: it
// is opened whole and listed, not shown as text.
TEST_F(ExtractionTest, AnInnerArchiveWithALongNameIsListed) {
  const std::string inner = MakeStoredZip({{"DEEP.TXT", "deep\r\n"}});
  const std::string name = "inner_" + std::string(110, 'x') + ".zip";
  AddArea({AreaFile("OUTER.ZIP", MakeStoredZip({{name, inner}}))});
  StartViewer();
  View("OUTER.ZIP", {"\r", "q", "q"});
  ASSERT_EQ(screens_.size(), 3u);
  EXPECT_EQ(screens_[1][0].substr(0, 12), "   View: inn");
  EXPECT_EQ(screens_[1][3].substr(0, 10), "  DEEP.TXT");
}

// An entry of a ZIP made on DOS whose name holds a CP437 letter, which
// unzip converts: Enter still shows it.
TEST_F(ExtractionTest, ADosZipEntryWithACp437NameIsShown) {
  AddArea({AreaFile("DOS.ZIP", MakeStoredZip({{"CAF\x90.TXT", "Caf\x82 au lait\r\n", false, true}}))});
  StartViewer();
  View("DOS.ZIP", {"\r", "\r", "q"});
  ASSERT_EQ(screens_.size(), 3u);
  EXPECT_EQ(screens_[1][0], "Viewing file: ...\\CAF\x90.TXT");
  EXPECT_EQ(screens_[1][2], "Caf\x82 au lait");
}

// Entries of ZIPs whose names are UTF-8 (the flag, an entry made on Unix,
// a Unicode path field beside a CP437 name): the listing and the text view
// name them in CP437, and unzip finds them by the name it knows.
TEST_F(ExtractionTest, ZipEntriesWithUtf8NamesAreShown) {
  const std::string text = "Caf\xC3\xA9 au lait\r\n";
  struct Case {
    std::string archive;
    archive_testing::ZipEntrySpec entry;
  };
  const std::vector<Case> cases = {
      {"FLAG.ZIP", {"docs/caf\xC3\xA9.txt", text, false, true, true}},
      {"UNIX.ZIP", {"docs/caf\xC3\xA9.txt", text, false, false, false}},
      {"FIELD.ZIP", {"docs/caf\x82.txt", text, false, true, false, "docs/caf\xC3\xA9.txt"}},
  };
  std::vector<testsupport::FileSpec> files;
  for (const Case& c : cases) files.push_back(AreaFile(c.archive, MakeStoredZip({c.entry})));
  AddArea(files);
  StartViewer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archive);
    screens_.clear();
    View(c.archive, {"\r", "\r", "q"});
    ASSERT_EQ(screens_.size(), 3u);
    EXPECT_EQ(screens_[0][3].substr(0, 10), "  caf\x82.txt");
    EXPECT_EQ(screens_[1][0], "Viewing file: ...\\caf\x82.txt");
    EXPECT_EQ(screens_[1][2], "Caf\xC3\xA9 au lait");
  }
}

TEST_F(ExtractionTest, ARarEntryIsExtractedWithUnar) {
  if (!archive_testing::ToolInstalled("unar") && !archive_testing::ToolInstalled("unrar")) {
    GTEST_SKIP() << "neither unar nor unrar is installed";
  }
  KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES();
  const std::string rar = archive_testing::ReadBytes(archive_testing::FixturePath("rar/testfile.rar3.rar"));
  AddArea({AreaFile("TEST.RAR", rar)});
  StartViewer();
  View("TEST.RAR", {"\r", "\r", "q"});
  EXPECT_EQ(screens_[1][0], "Viewing file: ...\\testfile.txt");
  EXPECT_EQ(screens_[1][2].substr(0, 4), "Test");
}

TEST_F(ExtractionTest, Rar5EntriesAreExtractedWithUnar) {
  if (!archive_testing::ToolInstalled("unar") && !archive_testing::ToolInstalled("unrar")) {
    GTEST_SKIP() << "neither unar nor unrar is installed";
  }
  KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES();
  const std::string real = archive_testing::ReadBytes(archive_testing::FixturePath("rar/testfile.rar5.rar"));
  const std::string utf8 = archive_testing::Rar5StoredArchive({{"docs/caf\xC3\xA9.txt", "Caf\xC3\xA9 au lait\r\n"}});
  AddArea({AreaFile("TEST5.RAR", real), AreaFile("UTF8.RAR", utf8)});
  StartViewer();
  View("TEST5.RAR", {"\r", "\r", "q"});
  ASSERT_EQ(screens_.size(), 3u);
  EXPECT_EQ(screens_[0][3].substr(0, 14), "  testfile.txt");
  EXPECT_EQ(screens_[1][0], "Viewing file: ...\\testfile.txt");
  EXPECT_EQ(screens_[1][2], "Testing 123");
  screens_.clear();
  View("UTF8.RAR", {"\r", "\r", "q"});
  ASSERT_EQ(screens_.size(), 3u);
  EXPECT_EQ(screens_[0][3].substr(0, 10), "  caf\x82.txt");
  EXPECT_EQ(screens_[1][0], "Viewing file: ...\\caf\x82.txt");
  EXPECT_EQ(screens_[1][2], "Caf\xC3\xA9 au lait");
}

// A 7z archive made by Debian's 7-Zip inside a ZIP: listed in its turn,
// and Enter on its entries (one in a directory, one with a UTF-8 name)
// shows them through the 7Z wrapper.
TEST_F(ExtractionTest, SevenZipEntriesAreShownAlsoInsideAZip) {
  if (!archive_testing::ToolInstalled("7zz")) GTEST_SKIP() << "7zz is not installed";
  const std::string inner =
      MakeArchive(Archiver::kSevenZip,
                  {{"README.TXT", "From the 7z\r\n"}, {"DOCS/caf\xC3\xA9.txt", "Caf\xC3\xA9 au lait\r\n"}}, "INNER.7Z");
  AddArea({AreaFile("OUTER.ZIP", MakeStoredZip({{"SUB/INNER.7Z", inner}}))});
  StartViewer();
  KeepFiles();
  View("OUTER.ZIP", {"\r", "\r", "\r", kDown, "\r", "\r", "q", "q"});
  ASSERT_EQ(screens_.size(), 8u);
  EXPECT_EQ(screens_[1][0], "   View: INNER.7Z");
  const int readme = screens_[1][3].starts_with("  README.TXT") ? 3 : 4;
  EXPECT_EQ(screens_[1][readme].substr(0, 12), "  README.TXT");
  EXPECT_EQ(screens_[1][7 - readme].substr(0, 10), "  caf\x82.txt");
  EXPECT_NE(screens_[1][readme].find("Orgsize 13"), std::string::npos);
  // The first entry, then the second: each text from the level-2 directory.
  const std::string first = readme == 3 ? "From the 7z" : "Caf\xC3\xA9 au lait";
  const std::string second = readme == 3 ? "Caf\xC3\xA9 au lait" : "From the 7z";
  EXPECT_EQ(screens_[2][2], first);
  EXPECT_TRUE(SameScreens(1, 3));
  EXPECT_EQ(screens_[5][2], second);
  EXPECT_EQ(temp_trees_[7], (std::set<std::string>{"KVL0", "KVL0/1", "KVL0/2"}));
  EXPECT_EQ(Viewer(door()).ViewerDepth, 0);
}

// Entries that must not reach outside the extraction directory, nor be
// read as anything but a name, nor reach the caller as what they point to.
TEST_F(ExtractionTest, HostileEntryNamesStayInsideTheExtractionDirectory) {
  struct Case {
    std::string entry;
    std::string shown;  // the file shown, "" for none
  };
  const std::vector<Case> cases{
      {"../../ESCAPE.TXT", "ESCAPE.TXT"},
      {"/ABSOLUTE.TXT", "ABSOLUTE.TXT"},
      {"-d", "-d"},
      {"$(touch PWNED).TXT", "$(touch PWNED).TXT"},
      {"a;b`touch PWNED`'q\"&|.TXT", "a;b`touch PWNED`'q\"&|.TXT"},
      {"EVIL\r\nPASSWD", ""},
      {"DOCS/..", ""},
  };
  std::vector<archive_testing::ZipEntrySpec> entries;
  for (const Case& c : cases) entries.push_back({c.entry, "Text of " + c.shown + "\r\n"});
  AddArea({AreaFile("HOSTILE.ZIP", MakeStoredZip(entries))});
  StartViewer();
  KeepFiles();
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    keys.push_back("\r");
    if (!cases[i].shown.empty()) keys.push_back("\r");
    keys.push_back(kDown);
  }
  keys.push_back("q");
  View("HOSTILE.ZIP", keys);

  std::size_t key = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    ++key;  // Enter
    if (c.shown.empty()) {
      EXPECT_EQ(screens_[key][0], "   View: HOSTILE.ZIP") << "nothing shown";
    } else {
      EXPECT_EQ(screens_[key][2], "Text of " + c.shown);
      EXPECT_EQ(temp_trees_[key], (std::set<std::string>{"KVL0", "KVL0/1", "KVL0/1/" + c.shown}));
      ++key;
    }
    ++key;  // Down
  }
  // Nothing was written outside, no command ran from a name.
  EXPECT_EQ(testsupport::HostTree(root() / "FILES"), (std::set<std::string>{"AREA1", "AREA1/HOSTILE.ZIP"}));
  EXPECT_FALSE(fs::exists(root() / "ESCAPE.TXT"));
  EXPECT_FALSE(fs::exists("/ABSOLUTE.TXT"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "PWNED"));
  EXPECT_EQ(temp_trees_.back(), (std::set<std::string>{"KVL0", "KVL0/1"}));
}

// An area file whose name the names of other files of the area match as a
// wildcard pattern, or whose name holds a CP437 letter: Enter shows its own
// entry, never that of an archive beside it; and so does such an archive
// extracted from a ZIP, which the archiver reaches as "../1/<name>".
TEST_F(ExtractionTest, AnArchiveNamedLikeAPatternShowsItsOwnEntry) {
  const auto zip = [](const std::string& text) { return MakeStoredZip({{"README.TXT", text + "\r\n"}}); };
  std::vector<std::string> chosen{"A?.ZIP", "[B].ZIP"};
  std::vector<testsupport::FileSpec> files{AreaFile("A?.ZIP", zip("A?.ZIP itself")), AreaFile("A1.ZIP", zip("A1.ZIP")),
                                           AreaFile("[B].ZIP", zip("[B].ZIP itself")), AreaFile("B.ZIP", zip("B.ZIP")),
                                           AreaFile("OUTER.ZIP", MakeStoredZip({{"IN?.ZIP", zip("IN?.ZIP itself")}}))};
  if (archive_testing::ToolInstalled("arj")) {
    const auto arj = [](const std::string& text) {
      return MakeArchive(Archiver::kArjStored, {{"README.TXT", text + "\r\n"}}, "X.ARJ");
    };
    chosen.push_back("C[12].ARJ");
    for (const std::string name : {"C[12].ARJ", "C1.ARJ", "C2.ARJ"}) {
      files.push_back(AreaFile(name, arj(name == chosen.back() ? name + " itself" : name)));
    }
  }
  if (archive_testing::ToolInstalled("unar") || archive_testing::ToolInstalled("unrar")) {
    const auto rar = [](const std::string& text) {
      return std::string(archive_testing::kRarMarker) + archive_testing::RarArchiveHeader() +
             archive_testing::RarStoredFile("README.TXT", text + "\r\n") + archive_testing::RarEndBlock();
    };
    chosen.push_back("D\x90?.RAR");
    files.push_back(AreaFile(chosen.back(), rar("D\x90?.RAR itself")));
    files.push_back(
        AreaFile("D\x90"
                 "1.RAR",
                 rar("D\x90"
                     "1.RAR")));
  }
  AddArea(files);
  StartViewer();
  for (const std::string& name : chosen) {
    SCOPED_TRACE(name);
    screens_.clear();
    View(name, {"\r", "\r", "q"});
    ASSERT_EQ(screens_.size(), 3u);
    EXPECT_EQ(screens_[1][0], "Viewing file: ...\\README.TXT");
    EXPECT_EQ(screens_[1][2], name + " itself");
  }
  screens_.clear();
  View("OUTER.ZIP", {"\r", "\r", "\r", "q", "q"});
  ASSERT_EQ(screens_.size(), 5u);
  EXPECT_EQ(screens_[1][0], "   View: IN?.ZIP");
  EXPECT_EQ(screens_[2][2], "IN?.ZIP itself");
}

TEST_F(ExtractionTest, ASymlinkEntryShowsNothing) {
  for (const bool made_by_zip : {true, false}) {
    SCOPED_TRACE(made_by_zip ? "zip -y" : "by hand");
    std::string archive;
    if (made_by_zip) {
      archive_testing::TempDirectory work;
      fs::create_symlink("/etc/passwd", work / "README.TXT");
      ASSERT_EQ(archive_testing::RunArchiver(Archiver::kZip, work.path(), "LINK.ZIP", {"README.TXT"}, {"-y"}), "");
      archive = archive_testing::ReadBytes(work / "LINK.ZIP");
    } else {
      archive = MakeStoredZip({{"README.TXT", "/etc/passwd", /*symlink=*/true}});
    }
    board = testsupport::BoardBuilder(root());
    AddArea({AreaFile("LINK.ZIP", archive)});
    StartViewer();
    screens_.clear();
    images_.clear();
    View("LINK.ZIP", {"\r", "q"});
    EXPECT_TRUE(SameScreens(0, 1)) << "nothing was shown";
    EXPECT_EQ(Sent().find("root:"), std::string::npos);
    EXPECT_EQ(TempTree(), (std::set<std::string>{"KVL0", "KVL0/1"}));
  }
}

TEST_F(ExtractionTest, AZipBombOfAGigabyteIsStoppedByTheFileSizeLimit) {
  AddArea({AreaFile("BOMB.ZIP", archive_testing::MakeZeroBombZip("ZEROS.TXT", 1u << 30))});
  StartViewer();
  ASSERT_EQ(Viewer(door()).extraction.file_size_limit, 64u << 20);
  KeepFiles();
  View("BOMB.ZIP", {"\r", "q"});
  EXPECT_EQ(screens_[1][0], "   View: BOMB.ZIP") << "nothing shown";
  EXPECT_EQ(temp_trees_[1], (std::set<std::string>{"KVL0", "KVL0/1"})) << "the part written is deleted";
}

TEST_F(ExtractionTest, AnExtractionStoppedByALimitShowsNothing) {
  AddArea({AreaFile("SLOW.ZIP", MakeStoredZip({{"SLOW.TXT", "slow\r\n"}}))});
  StartViewer();
  // The wall-clock limit as the launcher reports it: the archiver was
  // killed after writing part of the file.
  Viewer(door()).extraction.runner = [](DoorSession&, const ArchiverRun& run) {
    testsupport::WriteHostFile(HeldDir(run) / "SLOW.TXT", std::string_view("sl"));
    return ArchiverEnd::kStoppedByLimit;
  };
  KeepFiles();
  View("SLOW.ZIP", {"\r", "q"});
  EXPECT_EQ(screens_[1][0], "   View: SLOW.ZIP");
  EXPECT_EQ(temp_trees_[1], (std::set<std::string>{"KVL0", "KVL0/1"}));
}

TEST_F(ExtractionTest, TheCommandNamesTheWrapperWithQuotedHostPaths) {
  AddArea({AreaFile("IT'S.ZIP", MakeStoredZip({{"A.TXT", "a\r\n"}}))});
  StartViewer();
  std::vector<ArchiverRun> runs;
  Viewer(door()).extraction.runner = [&runs](DoorSession&, const ArchiverRun& run) {
    runs.push_back(run);
    return ArchiverEnd::kEnded;
  };
  View("IT'S.ZIP", {"\r", "q"});
  ASSERT_EQ(runs.size(), 1u);
  const std::string archive = fs::absolute(root() / "FILES" / "AREA1" / "IT'S.ZIP").string();
  const std::string list = fs::absolute(SessionHostDir() / "EXTRACT.LST").string();
  EXPECT_EQ(runs[0].command, "PKUNZIP -o '" + archive.substr(0, archive.find('\'')) + "'\\''S.ZIP' @'" + list + "'");
  EXPECT_TRUE(fs::equivalent(HeldDir(runs[0]), TempHostDir() / "KVL0" / "1"));
  EXPECT_EQ(runs[0].time_limit_s, 60u);
  EXPECT_EQ(ArchiverCommand("/bin/sh", ExtractorKind::kArj, "/a b.arj", "/s/x.lst"), "ARJ E -y '/a b.arj' !'/s/x.lst'");
  EXPECT_EQ(ArchiverCommand("/bin/sh", ExtractorKind::kRar, "/a.rar", "/s/x.lst"), "RAR E -y '/a.rar' @'/s/x.lst'");
  EXPECT_EQ(ArchiverCommand("/bin/sh", ExtractorKind::kLha, "/a.lzh", "/s/x.lst"), std::nullopt);
}

TEST_F(ExtractionTest, TwoNodesExtractingTheSameNameAtOnceKeepTheirOwnFiles) {
  AddArea({AreaFile("ONE.ZIP", MakeStoredZip({{"README.TXT", "Node one's readme\r\n"}})),
           AreaFile("TWO.ZIP", MakeStoredZip({{"README.TXT", "Node two's readme\r\n"}}))});
  board.SetExitInfo(exit_info, 2);
  StartViewer();
  door().switches.node_number = 1;

  // Node 2 is a second door on the same board and TEMP, with a session
  // directory of its own; it runs its whole view while node 1 shows its text.
  testing::FakeDoor node2({"/M2", "/LIST"});
  std::memcpy(RecordBytes(node2.door.config), RecordBytes(door().config), kConfigRecordSize);
  node2.door.paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
  node2.door.paths.drives = platform::ProgramDrives();
  node2.door.paths.SessionDir = NodeSessionDir(node2.door.paths.SystemDir, 2);
  node2.door.switches.node_number = 2;
  node2.StartSession(/*local=*/true);
  node2.door.host.spawner = &spawner_;
  WireViewer(node2.door);
  Viewer(node2.door).extraction.archiver_dir = Viewer(door()).extraction.archiver_dir;
  std::string node2_text;
  probe = [&](std::size_t key) {
    if (key != 1) return;
    node2.WhenIdle([&] {
      node2_text = node2.door.screen.RowText(3);
      node2.keyboard.Type("\r");
    });
    node2.WhenIdle([&] { node2.keyboard.Type("q"); });
    node2.keyboard.Type("\r");
    ViewFile(node2.door, AreaPath("TWO.ZIP"));
    temp_trees_.push_back(TempTree());
    node1_file_ = archive_testing::ReadBytes(TempHostDir() / "KVL1" / "1" / "README.TXT");
  };
  View("ONE.ZIP", {"\r", "\r", "q"});
  EXPECT_EQ(screens_[1][2], "Node one's readme");
  EXPECT_EQ(testing::Trimmed(node2_text), "Node two's readme");
  // While node 1 still showed its file, node 2 had come and gone.
  ASSERT_EQ(temp_trees_.size(), 1u);
  EXPECT_EQ(temp_trees_[0], (std::set<std::string>{"KVL1", "KVL1/1", "KVL1/1/README.TXT", "KVL2", "KVL2/1"}));
  EXPECT_EQ(node1_file_, "Node one's readme\r\n");
}

TEST_F(ExtractionTest, ATempDirectoryThatCannotBeUsedEndsTheDoor) {
  AddArea({AreaFile("A.ZIP", MakeStoredZip({{"A.TXT", "a\r\n"}}))});
  testsupport::WriteHostFile(root() / "TEMP.TXT", std::string_view("not a directory"));
  struct Case {
    const char* temp;
    std::string why;  // for the log
  };
  for (const Case& c : {Case{"C:\\NO_SUCH_TEMP\\", (root() / "NO_SUCH_TEMP").string() + " (TEMP) is missing"},
                        Case{"C:\\TEMP.TXT\\", (root() / "TEMP.TXT").string() + " (TEMP) is not a directory"}}) {
    SCOPED_TRACE(c.temp);
    StartViewer();
    door().paths.TempDir = c.temp;
    door().paths.temp_dir_variable = "TEMP";
    fake->link.Type("\r");
    std::optional<DoorEnd> end;
    try {
      ViewFile(door(), AreaPath("A.ZIP"));
    } catch (const DoorEnd& e) {
      end = e;
    }
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, kExitFatalError);
    EXPECT_EQ(end->error_text, "Could not change to temporary directory");
    EXPECT_EQ(end->log_detail, "the temporary directory " + c.why);
  }
  EXPECT_EQ(testsupport::HostTree(root() / "FILES"), (std::set<std::string>{"AREA1", "AREA1/A.ZIP"}));
}

TEST_F(ExtractionTest, NoEntryIsExtractedAtTheDeepestNesting) {
  AddArea({AreaFile("A.ZIP", MakeStoredZip({{"A.TXT", "a\r\n"}}))});
  StartViewer();
  int runs = 0;
  Viewer(door()).extraction.runner = [&runs](DoorSession&, const ArchiverRun&) {
    ++runs;
    return ArchiverEnd::kEnded;
  };
  Viewer(door()).ViewerDepth = kMaxViewerDepth;
  View("A.ZIP", {"\r", "q"});
  EXPECT_EQ(runs, 0);
  Viewer(door()).ViewerDepth = kMaxViewerDepth - 1;
  View("A.ZIP", {"\r", "q"});
  EXPECT_EQ(runs, 1);
}

TEST_F(ExtractionTest, TheExitRoutineRemovesWhatAViewLeftWhenTheCallerHangsUp) {
  const std::string inner = MakeStoredZip({{"DEEP.TXT", "deep\r\n"}});
  AddArea({AreaFile("OUTER.ZIP", MakeStoredZip({{"INNER.ZIP", inner}}))});
  StartViewer();
  // Inside the nested text the caller hangs up.
  TypeKeys({"\r", "\r"});
  fake->WhenIdle([this] {
    EXPECT_TRUE(InSessionDir("2.KVL") || InSessionDir("2.kvl"));
    testsupport::WriteHostFile(SessionHostDir() / "EXTRACT.LST", std::string_view("left\r\n"));
    fake->link.DropCarrier();
  });
  EXPECT_EQ(testing::EndCode([&] { ViewFile(door(), AreaPath("OUTER.ZIP")); }), kExitCarrierLost);
  EXPECT_FALSE(TempTree().empty());
  RemoveViewerFiles(door());
  EXPECT_TRUE(TempTree().empty());
  for (const char* name : {"EXTRACT.LST", "1.KVL", "2.KVL", "1.kvl", "2.kvl"}) EXPECT_FALSE(InSessionDir(name)) << name;
}

}  // namespace
}  // namespace kelvane
