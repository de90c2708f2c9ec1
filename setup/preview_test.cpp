#include <gtest/gtest.h>

#include "config/config_file.h"
#include "setup/sections.h"
#include "setup/setup_test_fixture.h"

namespace kelvcfg {
namespace {

using testing::AttrAt;
using testing::CharAt;
using testing::TextAt;
using testing::ToolkitRig;

// A record whose foreground colours are all different (0 to 15) and whose
// backgrounds are too, so that every cell shows which field coloured it.
kelvane::ConfigRecord DistinctColours() {
  kelvane::ConfigRecord config = kelvane::DefaultConfig("");
  config.SideCharsColor = 9;
  config.StatusBackColor = 1;
  config.StatusTextColor = 2;
  config.StatusHighColor = 3;
  config.LightbarActiveFg = 4;
  config.LightbarActiveBg = 5;
  config.LightbarInactiveFg = 6;
  config.LightbarInactiveBg = 3;
  config.MessageColor = 10;
  config.FileNameColor = 11;
  config.TagbarFg = 12;
  config.TagbarBg = 4;
  config.FileSizeColor = 13;
  config.DownloadCountColor = 14;
  config.DescriptionColor = 15;
  config.TagCharColor = 1;
  config.HelpColor = 8;
  config.HelpHighColor = 0;
  config.GlobalTextColor = 5;
  config.UserInputColor = 7;
  config.TagChar = '*';
  return config;
}

struct Expected {
  int column;
  int row;
  std::string text;
  std::uint8_t attribute;
};

void ExpectCells(const platform::ScreenImage& image, const std::vector<Expected>& cells) {
  for (const Expected& e : cells) {
    EXPECT_EQ(TextAt(image, e.column, e.row, e.text.size()), e.text) << e.column << "," << e.row;
    for (std::size_t i = 0; i < e.text.size(); ++i) {
      EXPECT_EQ(AttrAt(image, e.column + static_cast<int>(i), e.row), e.attribute)
          << e.text << " at " << e.column + static_cast<int>(i) << "," << e.row;
    }
  }
}

TEST(DrawPreview, DrawsTheDoorsListScreenWithTheRecordsRowsAndColours) {
  ToolkitRig rig;
  rig.screen.Fill('x', 0x1E);
  DrawPreview(rig.ui, DistinctColours());
  const platform::ScreenImage image = rig.screen.Save();

  // The bars on rows 24, 1 and 2 as the door draws them: a right and a
  // left half block in the side characters' colour on black round the ends
  // of the bar in the status background.
  for (int row : {24, 1, 2}) {
    EXPECT_EQ(CharAt(image, 1, row), 0) << row;
    EXPECT_EQ(CharAt(image, 2, row), 0xDE) << row;
    EXPECT_EQ(AttrAt(image, 2, row), 0x09) << row;
    EXPECT_EQ(CharAt(image, 79, row), 0xDD) << row;
    EXPECT_EQ(AttrAt(image, 79, row), 0x09) << row;
    EXPECT_EQ(CharAt(image, 80, row), 0) << row;
  }
  ExpectCells(image, {
                         {3, 24, std::string(1, ' '), 0x19},
                         {78, 1, std::string(1, ' '), 0x19},
                         {4, 1, "[GEN] General files", 0x12},
                         {30, 1, "[", 0x12},
                         // The tag figures are white, whatever StatusHighColor (3) holds.
                         {31, 1, "122  ", 0x1F},
                         {36, 1, "] kb in [", 0x12},
                         {45, 1, "3  ", 0x1F},
                         {48, 1, "] files tagged [", 0x12},
                         {64, 1, "300  ", 0x1F},
                         {69, 1, "] kb left", 0x12},
                         {4, 2, "Time needed for transfer  [", 0x12},
                         {31, 2, "0002:45", 0x1F},
                         {38, 2, "] minutes", 0x12},
                         {4, 24, "\xDE", 0x05},
                         {5, 24, "MORE", 0x54},
                         {9, 24, "\xDD", 0x05},
                         {10, 24, " ", 0x19},
                         {11, 24, " FLAG ", 0x36},
                         {10, 3, "Most wanted, the current kelvane !!", 0x0A},
                         {3, 4, "FILENAME.EXT", 0x0B},
                         {15, 4, "*", 0x01},
                         {16, 4, "102946", 0x0D},
                         {24, 4, "[003]", 0x0E},
                         {30, 4, "Like, here starts the listing", 0x0F},
                         {3, 5, "TAGBAR.EXT  ", 0x4C},
                         {30, 5, "This color will be used for help", 0x08},
                         {30, 6, "this for highlighted-help", 0x00},
                         {30, 7, "Asking color", 0x05},
                         {30, 8, "Answer color", 0x07},
                         {30, 22, "here it ends (description)", 0x0F},
                     });
  // Everything else is cleared to character 0 in light grey.
  EXPECT_EQ(CharAt(image, 1, 12), 0);
  EXPECT_EQ(AttrAt(image, 1, 12), 0x07);
  EXPECT_EQ(CharAt(image, 80, 25), 0);
}

TEST(DrawPreview, LaterTextsOverwriteEarlierOnesWhereRowsCoincide) {
  ToolkitRig rig;
  kelvane::ConfigRecord config = DistinctColours();
  config.LightbarY.Set(1);  // on the area status bar
  config.MessageY.Set(4);   // on the first list row
  DrawPreview(rig.ui, config);
  const platform::ScreenImage image = rig.screen.Save();
  ExpectCells(image, {
                         {4, 1, "\xDE", 0x05},
                         {5, 1, "MORE", 0x54},
                         {11, 1, " FLAG ", 0x36},
                         {17, 1, " files", 0x12},
                         {3, 4, "FILENAME.EXT", 0x0B},
                         {15, 4, "*", 0x01},
                     });
}

TEST(DrawPreview, RowsOffTheScreenDrawNothingThere) {
  ToolkitRig rig;
  kelvane::ConfigRecord config = DistinctColours();
  config.DescStartY.Set(0);
  config.DescEndY.Set(0);
  config.TimeStatusY.Set(300);
  DrawPreview(rig.ui, config);
  const platform::ScreenImage image = rig.screen.Save();
  // Row DescStartY + 1 = 1 holds the tag bar and the help colour text, over
  // the area status bar; row 0, row 300 and row DescEndY - 1 = 65535 hold
  // nothing that could be shown.
  ExpectCells(image, {{3, 1, "TAGBAR.EXT  ", 0x4C}, {30, 1, "This color will be used for help", 0x08}});
  EXPECT_EQ(TextAt(image, 1, 25, 80), std::string(80, '\0'));
}

}  // namespace
}  // namespace kelvcfg
