/*
 * Checks the screen files against real files in the session directory and against what the local
 * and the caller's screen show. DrawScreen supplies a picture with known colours and a known
 * cursor place; tests save it, disturb the screen and compare the restored cells. The other cases
 * cover missing, short and unwritable files and the case of the file name. Each test calls Start
 * before it uses the door.
 */
#include "door/archive/viewer/screen_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "door/archive/viewer/testing/viewer_fixture.h"
#include "door/session/terminal_output.h"
#include "testsupport/host_files.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

class ScreenFileTest : public testing::ViewerFixture {
 protected:
  // A screen of every kind of cell: colours dark and bright, blocks,
  // text up to column 80 and a status line.
  void DrawScreen() {
    SetColor(door(), 14, 1);
    WriteAt(door(), 1, 1, "Yellow on blue \xDB\xB2\xB1\xB0");
    SetColor(door(), 12, 7);
    WriteAt(door(), 30, 12, "light red on grey");
    SetColor(door(), 7, 0);
    WriteAt(door(), 1, 24, std::string(79, '-'));
    // Column 80 lies outside the restored area, so this cell shows where redrawing stops. 0x4F is
    // foreground 15 on background 4.
    door().screen.PutCell(80, 10, 'X', 0x4F);
    door().screen.DirectWrite(1, 25, "status line", 0x70);
    SetColor(door(), 11, 0);
    WriteAt(door(), 17, 9, "");  // the cursor's place, in a colour of its own
  }
};

TEST_F(ScreenFileTest, TheFileHoldsTheScreenAndTheCursorInItsFourThousandAndFourBytes) {
  Start();
  DrawScreen();
  // Dropping the output of the drawing leaves just the bytes SaveScreenFile sends for the check
  // below.
  ClearSent();
  SaveScreenFile(door(), ScreenFilePath(door(), 1));
  EXPECT_EQ(Sent(), "\x1b[s");

  const testsupport::Bytes bytes = testsupport::ReadHostFile(SessionHostDir() / "1.KVL");
  ASSERT_EQ(bytes.size(), kScreenFileSize);
  ASSERT_EQ(kScreenFileSize, 4004u);
  const auto memory = door().screen.Memory();
  EXPECT_TRUE(std::equal(memory.begin(), memory.end(), bytes.begin()));
  // Low byte first: 17 is stored as 17, 0, and the 9 of the row as 9, 0.
  EXPECT_EQ(bytes[4000] | (bytes[4001] << 8), 17);
  EXPECT_EQ(bytes[4002] | (bytes[4003] << 8), 9);
  // Checks just the name: a depth of two digits is written in plain decimal, and no file is made
  // for it.
  EXPECT_EQ(ScreenFilePath(door(), 12).host_path, (SessionHostDir() / "12.KVL").string());
}

TEST_F(ScreenFileTest, RestoringDrawsRowsOneToTwentyFourOnBothScreensAndDeletesTheFile) {
  Start();
  DrawScreen();
  // The expected cells are copied now because the drawing below overwrites the screen memory.
  const platform::ScreenImage before = door().screen.Save();
  SaveScreenFile(door(), ScreenFilePath(door(), 1));
  // Something else uses the screen meanwhile.
  ClearScreen(door());
  SetColor(door(), 2, 0);
  WriteAt(door(), 5, 5, "a text view");
  ClearSent();

  ASSERT_TRUE(RestoreScreenFile(door(), ScreenFilePath(door(), 1)));
  EXPECT_FALSE(fs::exists(SessionHostDir() / "1.KVL"));
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 79; ++column) {
      // Two bytes a cell, counted from the top left: column 17 of row 9 is cell 8 * 80 + 16 = 656,
      // at byte 1312.
      const std::size_t at = static_cast<std::size_t>((row - 1) * 80 + column - 1) * 2;
      ASSERT_EQ(door().screen.CellAt(column, row), (platform::ScreenCell{before[at], before[at + 1]}))
          << "cell " << column << "," << row;
    }
  }
  // Column 80 is not drawn (it would wrap), nor is the status line.
  EXPECT_EQ(door().screen.CellAt(80, 10).ch, ' ');
  // The status line was still there after ClearScreen and is not redrawn from the file, so it must
  // have outlived both.
  EXPECT_EQ(door().screen.RowText(25).substr(0, 11), "status line");
  EXPECT_EQ(door().screen.CursorColumn(), 17);
  EXPECT_EQ(door().screen.CursorRow(), 9);
  // The file has no field for the current colour, yet 11 must be back although colour 2 was set in
  // between.
  EXPECT_EQ(door().screen.Attribute(), 11);
  EXPECT_TRUE(Agree());
  EXPECT_EQ(Caller().cursor_column(), 17);
  EXPECT_EQ(Caller().cursor_row(), 9);
}

TEST_F(ScreenFileTest, AMissingOrShortFileRestoresNothing) {
  Start();
  ClearSent();
  EXPECT_FALSE(RestoreScreenFile(door(), ScreenFilePath(door(), 1)));
  // One byte less than a full file, so the open succeeds and the exact read fails.
  testsupport::WriteHostFile(SessionHostDir() / "2.KVL", std::string(4003, 'x'));
  EXPECT_FALSE(RestoreScreenFile(door(), ScreenFilePath(door(), 2)));
  EXPECT_FALSE(fs::exists(SessionHostDir() / "2.KVL"));
  // Both failures return before the repaint, so the caller's terminal gets nothing.
  EXPECT_EQ(Sent(), "");
}

TEST_F(ScreenFileTest, AFileThatCannotBeWrittenLeavesNothingAndTheDoorGoesOn) {
  Start();
  // With no such directory the file cannot be created, and saving returns without a result to
  // check.
  door().paths.SessionDir = "C:\\NO\\SUCH\\DIR\\";
  SaveScreenFile(door(), ScreenFilePath(door(), 1));
  EXPECT_FALSE(fs::exists(root() / "NO"));
}

TEST_F(ScreenFileTest, TheFileTakesTheCaseOfTheBbssDropFile) {
  Start();
  // The path is worked out anew at each call, so renaming the drop file before saving is enough to
  // change the case of the screen file's name.
  fs::rename(SessionHostDir() / "EXITINFO.BBS", SessionHostDir() / "exitinfo.bbs");
  SaveScreenFile(door(), ScreenFilePath(door(), 3));
  EXPECT_TRUE(fs::exists(SessionHostDir() / "3.kvl"));
  // Restoring has to arrive at the same lower-case name to find the file and delete it.
  EXPECT_TRUE(RestoreScreenFile(door(), ScreenFilePath(door(), 3)));
  EXPECT_FALSE(fs::exists(SessionHostDir() / "3.kvl"));
}

}  // namespace
}  // namespace kelvane
