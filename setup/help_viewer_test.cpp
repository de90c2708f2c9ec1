#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setup/background_screen.h"
#include "setup/screen_toolkit.h"
#include "setup/setup_test_fixture.h"
#include "testsupport/host_files.h"

namespace kelvcfg {
namespace {

using testing::AttrAt;
using testing::CharAt;
using testing::TextAt;
using testing::ToolkitRig;

class HelpViewerTest : public ::testing::Test {
 protected:
  std::string HelpPath() const { return (dir_.path() / "KELVCFG.HLP").string(); }
  void WriteHelp(std::string_view text) { testsupport::WriteHostFile(dir_.path() / "KELVCFG.HLP", text); }

  // Numbered lines "line 1" to "line n", one per row.
  static std::string Lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
  }

  testsupport::ScratchDir dir_{"kelvcfg-help"};
};

// The text column of a help page: row r from column 4, as far as `length`.
std::string PageText(const platform::ScreenImage& image, int row, std::size_t length = 8) {
  return TextAt(image, 4, row, length);
}

TEST_F(HelpViewerTest, PagesSeventeenLinesAtATime) {
  WriteHelp("<0>\n" + Lines(40) + "<1>\nother screen\n");
  ToolkitRig rig(HelpPath());
  rig.screen.Fill('.', 0x17);
  const platform::ScreenImage before = rig.screen.Save();
  rig.keys.Enter().Enter().Enter();
  EXPECT_EQ(rig.ui.ShowHelp(0), platform::DosError::kNone);

  ASSERT_EQ(rig.keys.seen().size(), 3u);
  const auto& pages = rig.keys.seen();
  // Row 4 stays blank; the lines run on rows 5 to 21.
  EXPECT_EQ(CharAt(pages[0].image, 4, 4), ' ');
  EXPECT_EQ(PageText(pages[0].image, 5), "line 1  ");
  EXPECT_EQ(PageText(pages[0].image, 21), "line 17 ");
  EXPECT_EQ(AttrAt(pages[0].image, 4, 5), 0x07);
  EXPECT_EQ(TextAt(pages[0].image, 3, 23, 22), " Press enter for more ");
  EXPECT_EQ(AttrAt(pages[0].image, 3, 23), 0x0F);
  EXPECT_EQ(PageText(pages[1].image, 5), "line 18 ");
  EXPECT_EQ(PageText(pages[1].image, 21), "line 34 ");
  EXPECT_EQ(PageText(pages[2].image, 5), "line 35 ");
  EXPECT_EQ(PageText(pages[2].image, 10), "line 40 ");
  // The rest of the last page is the background, with the closing hint.
  EXPECT_EQ(TextAt(pages[2].image, 1, 11, 80), TextAt(BackgroundScreen(), 1, 11, 80));
  EXPECT_EQ(TextAt(pages[2].image, 3, 23, 13), " Press enter ");
  EXPECT_EQ(rig.screen.Save(), before);
  EXPECT_EQ(rig.ui.LastKey(), 0);
}

TEST_F(HelpViewerTest, ExactlySeventeenLinesGiveAnEmptyLastPage) {
  WriteHelp("<2>\n" + Lines(17));
  ToolkitRig rig(HelpPath());
  rig.keys.Enter().Enter();
  EXPECT_EQ(rig.ui.ShowHelp(2), platform::DosError::kNone);
  ASSERT_EQ(rig.keys.seen().size(), 2u);
  EXPECT_EQ(PageText(rig.keys.seen()[0].image, 21), "line 17 ");
  EXPECT_EQ(TextAt(rig.keys.seen()[0].image, 3, 23, 22), " Press enter for more ");
  EXPECT_EQ(rig.keys.seen()[1].image, [] {
    platform::ScreenImage page = BackgroundScreen();
    const std::string hint = " Press enter ";
    for (std::size_t i = 0; i < hint.size(); ++i) {
      page[((23 - 1) * 80 + 2 + i) * 2] = static_cast<std::uint8_t>(hint[i]);
      page[((23 - 1) * 80 + 2 + i) * 2 + 1] = 0x0F;
    }
    return page;
  }());
}

TEST_F(HelpViewerTest, FindsItsScreenAmongOthersAndShowsTheLastLineOfTheFile) {
  // The last screen of the file ends without a line end.
  WriteHelp("intro\n<1> first\none\n<10>\nten\n<3> third screen\nthree a\r\nthree b");
  for (const auto& [screen, first, last_row, last] : std::vector<std::tuple<int, std::string, int, std::string>>{
           {1, "one     ", 5, "one     "}, {10, "ten     ", 5, "ten     "}, {3, "three a ", 6, "three b "}}) {
    ToolkitRig rig(HelpPath());
    rig.keys.Enter();
    EXPECT_EQ(rig.ui.ShowHelp(static_cast<std::uint8_t>(screen)), platform::DosError::kNone);
    ASSERT_EQ(rig.keys.seen().size(), 1u) << screen;
    EXPECT_EQ(PageText(rig.keys.seen()[0].image, 5), first) << screen;
    EXPECT_EQ(PageText(rig.keys.seen()[0].image, last_row), last) << screen;
    EXPECT_EQ(PageText(rig.keys.seen()[0].image, last_row + 1), "        ") << screen;
  }
}

TEST_F(HelpViewerTest, ATagNotAtTheStartOfItsLineIsNotFound) {
  // The search stops at the first line holding the tag, even when a later
  // line starts with it.
  WriteHelp("<1>\none\n <2> indented\ntwo\n<2>\ntwo again\n");
  ToolkitRig rig(HelpPath());
  rig.keys.Enter();
  EXPECT_EQ(rig.ui.ShowHelp(2), platform::DosError::kNone);
  ASSERT_EQ(rig.keys.seen().size(), 1u);
  EXPECT_EQ(TextAt(rig.keys.seen()[0].image, 10, 10, 20), "Helpscreen not found");
  EXPECT_EQ(rig.ui.LastKey(), 0);
}

TEST_F(HelpViewerTest, AMissingScreenOrFileIsReportedInTheMessageBox) {
  WriteHelp("<0>\nonly screen 0\n");
  {
    ToolkitRig rig(HelpPath());
    rig.keys.Enter();
    EXPECT_EQ(rig.ui.ShowHelp(7), platform::DosError::kNone);
    EXPECT_EQ(TextAt(rig.keys.LastSeen().image, 10, 10, 20), "Helpscreen not found");
  }
  {
    ToolkitRig rig((dir_.path() / "NONE" / "KELVCFG.HLP").string());
    rig.keys.Enter();
    EXPECT_EQ(rig.ui.ShowHelp(0), platform::DosError::kNone);
    EXPECT_EQ(TextAt(rig.keys.LastSeen().image, 10, 10, 35), "Helpfile is not found (KELVCFG.HLP)");
    EXPECT_EQ(rig.ui.LastKey(), 0);
  }
}

TEST_F(HelpViewerTest, TildesSwitchTheHighlightAndANewLineResetsOnlyTheColour) {
  WriteHelp("<0>\na~b~c\nx~y\nz~w\n~q\n");
  ToolkitRig rig(HelpPath());
  rig.keys.Enter();
  EXPECT_EQ(rig.ui.ShowHelp(0), platform::DosError::kNone);
  const platform::ScreenImage& page = rig.keys.LastSeen().image;
  EXPECT_EQ(TextAt(page, 4, 5, 3), "abc");
  EXPECT_EQ(AttrAt(page, 4, 5), 0x07);
  EXPECT_EQ(AttrAt(page, 5, 5), 0x0F);
  EXPECT_EQ(AttrAt(page, 6, 5), 0x07);
  // The highlight opened on "x~y" is still on at the next line, whose
  // colour starts light grey: its tilde switches the highlight off.
  EXPECT_EQ(TextAt(page, 4, 6, 2), "xy");
  EXPECT_EQ(AttrAt(page, 5, 6), 0x0F);
  EXPECT_EQ(TextAt(page, 4, 7, 2), "zw");
  EXPECT_EQ(AttrAt(page, 4, 7), 0x07);
  EXPECT_EQ(AttrAt(page, 5, 7), 0x07);
  EXPECT_EQ(AttrAt(page, 4, 8), 0x0F);
}

TEST_F(HelpViewerTest, LongLinesRunOnToTheNextRowAndCtrlZEndsTheFile) {
  WriteHelp("<0>\n" + std::string(80, 'L') + "\nshort\x1Ahidden\n");
  ToolkitRig rig(HelpPath());
  rig.keys.Enter();
  EXPECT_EQ(rig.ui.ShowHelp(0), platform::DosError::kNone);
  const platform::ScreenImage& page = rig.keys.LastSeen().image;
  EXPECT_EQ(TextAt(page, 4, 5, 77), std::string(77, 'L'));
  EXPECT_EQ(TextAt(page, 1, 6, 3), "LLL");
  // The next line goes on its own row, over the run-on text.
  EXPECT_EQ(TextAt(page, 1, 6, 9), "LLLshort ");
  EXPECT_EQ(TextAt(page, 4, 7, 6), "      ");
}

TEST_F(HelpViewerTest, AReadErrorInsideTheFileIsReturned) {
  // The process's own memory file opens but cannot be read from offset 0.
  ToolkitRig rig("/proc/self/mem");
  rig.keys.Enter();
  const platform::DosError error = rig.ui.ShowHelp(0);
  if (rig.keys.seen().size() == 1 && TextAt(rig.keys.LastSeen().image, 10, 10, 8) == "Helpfile") {
    GTEST_SKIP() << "/proc/self/mem cannot be opened here";
  }
  EXPECT_NE(error, platform::DosError::kNone);
}

}  // namespace
}  // namespace kelvcfg
