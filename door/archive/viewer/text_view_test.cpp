#include "door/archive/viewer/text_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/archive/viewer/testing/viewer_fixture.h"

namespace kelvane {
namespace {

using testing::File;

// Numbered lines "Line 1" ... ended by CR LF.
std::string Lines(int first, int last, std::string_view end = "\r\n") {
  std::string text;
  for (int i = first; i <= last; ++i) text += "Line " + std::to_string(i) + std::string(end);
  return text;
}

class TextViewTest : public testing::ViewerFixture {
 protected:
  // Shows area 1's file `name`, holding `bytes`, with keys typed one a wait
  // ("ESC" is the sysop's Esc key); the screens are kept as they were before
  // each key.
  void Show(const std::string& bytes, std::vector<std::string> keys, const std::string& name = "TEXT.TXT") {
    AddArea({AreaFile(name, bytes)});
    StartViewer();
    TypeKeys(keys, [this](std::size_t i) {
      screens_at_keys_.push_back(LocalRows(1, 24));
      const ::testing::AssertionResult agreed = Agree();
      if (!agreed) ADD_FAILURE() << "at key " << i << ": " << agreed.message();
      agreed_at_keys_.push_back(agreed);
      tips_at_keys_.push_back(lister().TipsOn);
    });
    ShowTextFile(door(), AreaPath(name));
    EXPECT_EQ(fake->idle_actions_left(), 0u) << "keys left over";
  }

  std::vector<std::vector<std::string>> screens_at_keys_;
  std::vector<bool> agreed_at_keys_;
  std::vector<bool> tips_at_keys_;
};

TEST_F(TextViewTest, AShortTextIsHeadedAndEndsWithEnter) {
  Show("Hello\r\nworld\r\n", {"x", "\r"});
  ASSERT_EQ(screens_at_keys_.size(), 2u);
  const std::vector<std::string>& screen = screens_at_keys_[0];
  EXPECT_EQ(screen[0], "Viewing file: ...\\TEXT.TXT");
  EXPECT_EQ(screen[1], "");
  EXPECT_EQ(screen[2], "Hello");
  EXPECT_EQ(screen[3], "world");
  EXPECT_EQ(screen[4], "-ENTER-");
  EXPECT_TRUE(agreed_at_keys_[0]);
  EXPECT_EQ(LocalAttribute(1, 1), 7);  // GlobalTextColor
  EXPECT_EQ(LocalAttribute(1, 3), 3);  // UserInputColor
  // The tips are off while it waits, on again afterwards.
  EXPECT_EQ(tips_at_keys_, (std::vector<bool>{false, false}));
  EXPECT_TRUE(lister().TipsOn);
  EXPECT_TRUE(Viewer(door()).TextShown);
}

TEST_F(TextViewTest, PagesOfTwentyThreeLinesEnterGoesOnEscSkipsTheRest) {
  Show(Lines(1, 60), {"\r", "ESC", "\r"});
  ASSERT_EQ(screens_at_keys_.size(), 3u);
  // The heading counts two lines: the first page holds 21 of the text.
  EXPECT_EQ(screens_at_keys_[0][22], "Line 21");
  EXPECT_EQ(screens_at_keys_[0][23], "-ENTER:ESC-");
  EXPECT_EQ(LocalAttribute(1, 24), 7);
  // After Enter the prompt's line is cleared and 22 more lines come (the
  // count starts at 1 again).
  EXPECT_EQ(screens_at_keys_[1][22], "Line 44");
  EXPECT_EQ(screens_at_keys_[1][23], "-ENTER:ESC-");
  // Esc: the rest is skipped.
  EXPECT_EQ(screens_at_keys_[2][23], "-ENTER-");
  EXPECT_EQ(screens_at_keys_[2][22], "Line 44");
  EXPECT_TRUE(agreed_at_keys_[2]);
}

TEST_F(TextViewTest, ALongLineIsCutAtColumnSeventyNineAndEachCutCharacterCountsALine) {
  // 90 characters: 11 are cut, so the page ends 11 lines early.
  Show(std::string(90, 'x') + "\r\n" + Lines(1, 30), {"\r", "ESC", "\r"});
  const std::vector<std::string>& page = screens_at_keys_[0];
  EXPECT_EQ(page[2], std::string(79, 'x'));
  EXPECT_EQ(page[3], "Line 1");
  EXPECT_EQ(page[10], "Line 8");
  EXPECT_EQ(page[11], "-ENTER:ESC-");
  EXPECT_TRUE(agreed_at_keys_[0]);
}

TEST_F(TextViewTest, BellsAreNeverWrittenAndOtherControlBytesShowAsBlanks) {
  Show("Ring\a\a the bell\r\nEsc\x1b[2J here\x08\x08 and a\ttab\x7f!\r\n", {"\r"});
  EXPECT_EQ(screens_at_keys_[0][2], "Ring the bell");
  EXPECT_EQ(screens_at_keys_[0][3], "Esc [2J here   and a tab !");
  EXPECT_EQ(door().screen.BellCount(), 0u);
  EXPECT_EQ(Sent().find('\a'), std::string::npos);
  EXPECT_EQ(Sent().find("\x1b[2J here"), std::string::npos);
  EXPECT_TRUE(agreed_at_keys_[0]);
}

TEST_F(TextViewTest, ALinuxTextOfLfAloneStartsEachLineInTheFirstColumn) {
  Show(Lines(1, 3, "\n"), {"\r"});
  EXPECT_EQ(screens_at_keys_[0][2], "Line 1");
  EXPECT_EQ(screens_at_keys_[0][4], "Line 3");
  EXPECT_TRUE(agreed_at_keys_[0]);
}

TEST_F(TextViewTest, AnEmptyFileGivesTheHeadingAndEnter) {
  Show("", {"\r"});
  EXPECT_EQ(screens_at_keys_[0][0], "Viewing file: ...\\TEXT.TXT");
  EXPECT_EQ(screens_at_keys_[0][2], "-ENTER-");
}

TEST_F(TextViewTest, AFileThatCannotBeOpenedIsNotFound) {
  AddArea({File("MISSING.ZIP", {"Not on disk"})});
  StartViewer();
  ShowTextFile(door(), AreaPath("MISSING.ZIP"));
  EXPECT_NE(Sent().find("File not found ?!?"), std::string::npos);
  EXPECT_EQ(LocalRow(1), "Viewing file: ...\\MISSING.ZIP");
  // The screen was cleared for it: VIEW must draw the list screen again.
  EXPECT_TRUE(Viewer(door()).TextShown);
}

}  // namespace
}  // namespace kelvane
