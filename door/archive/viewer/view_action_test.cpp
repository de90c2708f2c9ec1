#include "door/archive/viewer/view_action.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/archive/testing/zip_writer.h"
#include "door/archive/viewer/testing/viewer_fixture.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_wiring.h"
#include "testsupport/byte_encoding.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"

namespace kelvane {
namespace {

using testing::File;
using testsupport::ScriptedCaller;

const std::string kDown(ScriptedCaller::Down());

class ViewActionTest : public testing::ViewerFixture {
 protected:
  // Area 1 with a text, a ZIP and a file that is listed but missing.
  void AddFiles() {
    AddArea({AreaFile("A.TXT", "First text\r\n"), AreaFile("B.TXT", "Second text\r\n"),
             AreaFile("C.ZIP", archive_testing::MakeStoredZip({{"INSIDE.TXT", "inside\r\n"}})),
             File("MISSING.ZIP", {"Listed, not on disk"})});
  }

  // The LIST mode with the keys typed one a wait; before each key the local
  // rows 1 to 24 are kept and the screens compared.
  void RunList(const std::vector<std::string>& keys) {
    // The callback runs before key i is typed, so the effect of key i is first seen in screens_[i
    // + 1], and the last key's effect is never recorded.
    TypeKeys(keys, [this](std::size_t i) {
      screens_.push_back(LocalRows(1, 24));
      spots_.push_back(lister().SpotCursor);
      const ::testing::AssertionResult agreed = Agree();
      // A non-fatal failure lets the remaining keys be typed, so ListMode still gets its closing
      // "q" and returns.
      if (!agreed) ADD_FAILURE() << "before key " << i << ": " << agreed.message();
    });
    ListMode(door());
    // Keys left over mean the list mode ended before the script did, which would leave the
    // snapshots short of what the tests index.
    EXPECT_EQ(fake->idle_actions_left(), 0u) << "keys left over";
  }

  std::vector<std::vector<std::string>> screens_;
  std::vector<int> spots_;
};

TEST_F(ViewActionTest, TheFileIsTheAreaPathWithOneBackslashAndTheFileName) {
  testsupport::AreaSpec bare;
  bare.number = 2;
  bare.name = "No backslash";
  bare.path = "C:\\FILES\\BARE";
  board.AddArea(bare, {File("README.TXT", {"x"})});
  AddArea({File("README.TXT", {"x"})});
  // The session is started anew for each area, after file_area is set. Area 2's path lacks the
  // final backslash, and one must be added before the name.
  for (const std::uint16_t area : {1, 2}) {
    exit_info.file_area = area;
    StartViewer();
    LoadArea(door(), false, false);
    DrawPage(door());
    EXPECT_EQ(SpotFilePath(door(), 1), area == 1 ? "C:\\FILES\\AREA1\\README.TXT" : "C:\\FILES\\BARE\\README.TXT");
  }
}

// An area whose path is on a drive no KELVANE_DRIVE_X maps: every VIEW
// there says "File not found ?!?", and the log says why, once.
TEST_F(ViewActionTest, AFileOnAnUnmappedDriveIsLoggedOnceForItsDrive) {
  testsupport::AreaSpec elsewhere;
  elsewhere.number = 1;
  elsewhere.name = "On drive Q";
  elsewhere.path = "Q:\\FILES\\";
  board.AddArea(elsewhere, {File("ONE.TXT", {"x"}), File("TWO.TXT", {"y"})});
  StartViewer();
  RunList({"v", "\r", "\r", "v", kDown, "\r", "\r", "q"});
  bool not_found_shown = false;
  for (const std::vector<std::string>& screen : screens_) {
    for (const std::string& row : screen) not_found_shown |= row.find("File not found ?!?") != std::string::npos;
  }
  EXPECT_TRUE(not_found_shown);
  const std::string log = fake->log.Text();
  const std::string line =
      "Q:\\FILES\\ONE.TXT is on drive Q:, which KELVANE_DRIVE_Q does not map to a host directory: no file there can "
      "be shown (\"File not found ?!?\")";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find("Q:\\FILES\\TWO.TXT"), std::string::npos) << "once for the drive: " << log;
}

TEST_F(ViewActionTest, AfterATextTheWholeListScreenComesBackWithTheHighlightOnTheSameFile) {
  AddFiles();
  StartViewer();
  // Snapshot 2 is the list before the first Enter, 3 the text, 4 the list again, 5 the text a
  // second time and 6 the list before "q".
  RunList({"v", kDown, "\r", "\r", "\r", "\r", "q"});
  ASSERT_EQ(screens_.size(), 7u);
  const std::vector<std::string>& before = screens_[2];  // the list, B.TXT highlighted
  EXPECT_EQ(screens_[3][0], "Viewing file: ...\\B.TXT");
  EXPECT_EQ(screens_[3][2], "Second text");
  // After -ENTER-: frame, area name, lightbar, page; the highlight on B.TXT.
  EXPECT_EQ(screens_[4], before);
  EXPECT_EQ(spots_[4], 2);
  // Enter again shows the same file again.
  EXPECT_EQ(screens_[5][0], "Viewing file: ...\\B.TXT");
  EXPECT_EQ(screens_[6], before);
}

TEST_F(ViewActionTest, AfterAnArchiveListingTheAreaNameIsBackOnTheStatusBar) {
  AddFiles();
  StartViewer();
  // Two Downs move from A.TXT to C.ZIP, spot 3. The first "q" leaves the archive listing, the
  // second the list, so snapshot 4 is the listing and 5 the restored list.
  RunList({"v", kDown, kDown, "\r", "q", "q"});
  const std::vector<std::string>& before = screens_[3];
  EXPECT_NE(before[0].find("Test area"), std::string::npos);
  EXPECT_NE(screens_[4][0].find("View: C.ZIP"), std::string::npos);
  EXPECT_EQ(screens_[4][3].substr(0, 12), "  INSIDE.TXT");
  EXPECT_EQ(screens_[5], before);
  EXPECT_EQ(spots_[5], 3);
}

TEST_F(ViewActionTest, AMissingFileIsNotFoundAndTheListScreenComesBack) {
  AddFiles();
  StartViewer();
  // The last key waits for the list screen: the message may take a key.
  std::vector<std::string> after_message;
  // Registered before RunList, because ListMode returns only after the "q" that this condition
  // releases. Both checks are needed: the message proves the view was tried, and QUIT on row 24
  // that the lightbar is back.
  TypeWhen(
      [this, &after_message] {
        if (Sent().find("File not found ?!?") == std::string::npos) return false;
        if (LocalRow(24).find("QUIT") == std::string::npos) return false;
        after_message = LocalRows(1, 24);
        EXPECT_TRUE(Agree());
        EXPECT_EQ(lister().SpotCursor, 4);
        return true;
      },
      "q");
  RunList({"v", kDown, kDown, kDown, "\r"});
  // Taken before Enter, after three Downs put the highlight on MISSING.ZIP, spot 4.
  const std::vector<std::string>& before = screens_[4];
  EXPECT_NE(Sent().find("File not found ?!?"), std::string::npos);
  EXPECT_EQ(after_message, before);
}

TEST_F(ViewActionTest, TheExternalViewersCommandLineForNodeThree) {
  std::filesystem::create_directories(root() / "ZVIEW");
  testsupport::WriteHostFile(root() / "ZVIEW" / "zview", std::string_view("#!/bin/sh\n"));
  AddArea({File("README.TXT", {"x"}), File("IT'S.TXT", {"y"}), File("R'*N$X.TXT", {"z"}), File("*C*H@.TXT", {"w"})});
  StartViewer();
  door().switches.node_number = 3;
  const std::string area = (std::filesystem::absolute(root()) / "FILES" / "AREA1").string();
  const std::string zview = "'" + (std::filesystem::absolute(root()) / "ZVIEW" / "zview").string() + "'";
  struct Case {
    std::string viewer;
    std::string file;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           // The program on a mapped drive runs as its host path, matched
           // without regard to case and quoted; the file is quoted too.
           {"C:\\ZVIEW\\ZVIEW @ /N*N", "README.TXT", zview + " '" + area + "/README.TXT' /N3"},
           {"C:\\ZVIEW\\ZVIEW @ /N*N", "IT'S.TXT", zview + " '" + area + "/IT'\\''S.TXT' /N3"},
           // What a macro puts in is not looked at again: the name keeps its
           // *N, *C, *H and @, and the line's own macros are all filled in.
           {"C:\\ZVIEW\\ZVIEW @ /N*N", "R'*N$X.TXT", zview + " '" + area + "/R'\\''*N$X.TXT' /N3"},
           {"  c:/zview/zview @ *C *H *N", "*C*H@.TXT", "  " + zview + " '" + area + "/*C*H@.TXT' 256 0 3"},
           // Other words, and a program without a drive, stay as they are.
           {"/usr/bin/less @ C:\\ZVIEW\\ZVIEW", "README.TXT",
            "/usr/bin/less '" + area + "/README.TXT' C:\\ZVIEW\\ZVIEW"},
           {"less -N*N @", "README.TXT", "less -N3 '" + area + "/README.TXT'"},
           // An unmapped drive names nothing on the host: the path as it is, quoted.
           {"Q:\\VIEW.EXE @", "README.TXT", "'Q:\\VIEW.EXE' '" + area + "/README.TXT'"},
       }) {
    door().config.ExternalViewer.Set(c.viewer);
    EXPECT_EQ(ExternalViewerCommand(door(), "C:\\FILES\\AREA1\\" + c.file), c.expected) << c.viewer << " " << c.file;
  }
}

// A viewer named by its DOS path, on a file whose name holds a macro: the
// real shell runs the mapped program with the file's name untouched.
TEST_F(ViewActionTest, AViewerOnAMappedDriveGetsAFileNamedWithAMacroAsItIs) {
  const std::filesystem::path out = root() / "viewer-args";
  testsupport::WriteHostFile(root() / "VIEWERS" / "view.sh",
                             "#!/bin/sh\nprintf '%s|' \"$@\" > '" + out.string() + "'\n");
  std::filesystem::permissions(root() / "VIEWERS" / "view.sh", std::filesystem::perms::owner_all);
  config.external_viewer = "C:\\VIEWERS\\VIEW.SH @ /N*N";
  AddArea({AreaFile("R'*N$X.TXT", "text\r\n")});
  StartViewer();
  door().switches.node_number = 3;
  TypeWhen([&] { return std::filesystem::exists(out) && LocalRow(4).find("R'*N$X.TXT") != std::string::npos; }, "q");
  RunList({"v", "\r"});
  const std::string area = (std::filesystem::absolute(root()) / "FILES" / "AREA1").string();
  EXPECT_EQ(testsupport::ReadHostFile(out), testsupport::ToBytes(area + "/R'*N$X.TXT|/N3|"));
}

TEST_F(ViewActionTest, TheExternalViewerRunsAndTheListScreenIsDrawnAgain) {
  const std::filesystem::path out = root() / "viewer-args";
  // printf repeats its format for each argument, so the output file shows how the shell split the
  // line: the path and /N3, each followed by a bar.
  config.external_viewer = "printf '%s|' @ /N*N > '" + out.string() + "'";
  AddFiles();
  StartViewer();
  door().switches.node_number = 3;
  // The last key once the viewer has run and the list is back.
  std::vector<std::string> after;
  TypeWhen(
      [&] {
        // The output file appears only once the command runs, and the list window was cleared
        // before that, so A.TXT on row 4 then means the page has been redrawn.
        if (!std::filesystem::exists(out) || LocalRow(4).find("A.TXT") == std::string::npos) return false;
        after = LocalRows(1, 24);
        EXPECT_EQ(lister().SpotCursor, 2);
        EXPECT_TRUE(Agree());
        return true;
      },
      "q");
  RunList({"v", kDown, "\r"});
  const std::string area = (std::filesystem::absolute(root()) / "FILES" / "AREA1").string();
  EXPECT_EQ(testsupport::ReadHostFile(out), testsupport::ToBytes(area + "/B.TXT|/N3|"));
  EXPECT_NE(Sent().find("Viewer starts"), std::string::npos) << "the logo with language text 8";
  EXPECT_EQ(after, screens_[2]) << "the list screen again, the highlight on B.TXT";
}

TEST_F(ViewActionTest, AnExternalViewerOfOneCharacterMeansTheBuiltInViewer) {
  config.external_viewer = "x";
  AddFiles();
  StartViewer();
  // Snapshot 2 follows the first Enter; the second Enter closes the text and "q" ends the list.
  RunList({"v", "\r", "\r", "q"});
  EXPECT_EQ(screens_[2][0], "Viewing file: ...\\A.TXT");
}

}  // namespace
}  // namespace kelvane
