#include <gtest/gtest.h>

#include "config/config_file.h"
#include "setup/sections.h"
#include "setup/setup_test_fixture.h"

namespace kelvcfg {
namespace {

using platform::scan::kF1;
using testing::AttrAt;
using testing::CharAt;
using testing::TextAt;
using testing::ToolkitRig;

// Column 70, row 5 is where ToggleSection puts the version; if the value moves there, it has to
// move here too.
std::string VersionText(const testing::Seen& seen) {
  return TextAt(seen.image, 70, 5, 4);
}

TEST(ToggleSection, ShowsTheVersionAndThePointer) {
  ToolkitRig rig;
  kelvane::ConfigRecord config = kelvane::DefaultConfig("");
  rig.keys.Esc();
  EXPECT_EQ(ToggleSection(rig.ui, config), platform::DosError::kNone);
  const platform::ScreenImage& image = rig.keys.seen()[0].image;
  EXPECT_EQ(TextAt(image, 49, 2, 15), " Toggle section");
  EXPECT_EQ(TextAt(image, 49, 23, 19), " Press F1 for help ");
  EXPECT_EQ(TextAt(image, 3, 23, 38), " Press ESC to return to the main menu ");
  EXPECT_EQ(TextAt(image, 6, 5, 50), "I am using remote access version (compatible with)");
  EXPECT_EQ(AttrAt(image, 6, 5), 0x0F);
  EXPECT_EQ(VersionText(rig.keys.seen()[0]), "2.02");
  EXPECT_EQ(AttrAt(image, 70, 5), 0x07);
  EXPECT_EQ(CharAt(image, 4, 5), '>');
  EXPECT_EQ(AttrAt(image, 4, 5), 0x0E);
  // The pointer is erased once a key came.
  EXPECT_EQ(CharAt(rig.screen.Save(), 4, 5), ' ');
  // The section sets the last key to 0 as it leaves, so its caller does not find the Esc there.
  EXPECT_EQ(rig.ui.LastKey(), 0);
}

TEST(ToggleSection, EnterAndSpaceSwitchBetween202And250) {
  ToolkitRig rig;
  kelvane::ConfigRecord config = kelvane::DefaultConfig("");
  // RaVersion goes 0, 1, 0, stays 0 on the x, then becomes 1. The x is still read from the
  // keyboard, so five keys give five screens.
  rig.keys.Enter().Type(" x").Enter().Esc();
  EXPECT_EQ(ToggleSection(rig.ui, config), platform::DosError::kNone);
  const auto& seen = rig.keys.seen();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(VersionText(seen[0]), "2.02");
  EXPECT_EQ(VersionText(seen[1]), "2.50");
  EXPECT_EQ(VersionText(seen[2]), "2.02");
  EXPECT_EQ(VersionText(seen[4]), "2.50");
  EXPECT_EQ(config.RaVersion, 1);
}

TEST(ToggleSection, AnyOtherValueShowsNoTextAndOneEnterMakesIt0) {
  ToolkitRig rig;
  kelvane::ConfigRecord config = kelvane::DefaultConfig("");
  // The switch gives 1 only when the value is 0, so 2 turns into 0 first.
  config.RaVersion = 2;
  rig.keys.Enter().Esc();
  EXPECT_EQ(ToggleSection(rig.ui, config), platform::DosError::kNone);
  EXPECT_EQ(VersionText(rig.keys.seen()[0]), "    ");
  EXPECT_EQ(VersionText(rig.keys.seen()[1]), "2.02");
  EXPECT_EQ(config.RaVersion, 0);
}

TEST(ToggleSection, F1ShowsTheTogglesHelpScreen) {
  ToolkitRig rig(std::string(KELVANE_SOURCE_DIR) + "/shipped/KELVCFG.HLP");
  kelvane::ConfigRecord config = kelvane::DefaultConfig("");
  rig.keys.Extended(kF1).Enter().Esc();
  EXPECT_EQ(ToggleSection(rig.ui, config), platform::DosError::kNone);
  const auto& seen = rig.keys.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(TextAt(seen[1].image, 4, 5, 14), "Toggle section");
  // The section comes back as it was, without a change.
  EXPECT_EQ(seen[2].image, seen[0].image);
  EXPECT_EQ(config.RaVersion, 0);
}

}  // namespace
}  // namespace kelvcfg
