#include <gtest/gtest.h>

#include "config/config_file.h"
#include "setup/sections.h"
#include "setup/setup_test_fixture.h"

namespace kelvcfg {
namespace {

using platform::scan::kDel;
using platform::scan::kDown;
using platform::scan::kEnd;
using platform::scan::kF1;
using platform::scan::kF2;
using platform::scan::kShiftF1;
using platform::scan::kShiftF2;
using platform::scan::kUp;
using testing::AttrAt;
using testing::Seen;
using testing::TextAt;
using testing::ToolkitRig;

// The field being edited: 1 to 4 by the cursor's row (6, 8, 10, 12).
int EditedField(const Seen& seen) {
  // Row 6 gives (6 - 4) / 2 = 1 and row 12 gives 4. A hidden cursor, or one left of column 4 where
  // the fields begin, gives 0: no field is being edited, as in a message box.
  return seen.cursor_visible && seen.cursor_column >= 4 ? (seen.cursor_row - 4) / 2 : 0;
}

class CommandlineSectionTest : public ::testing::Test {
 protected:
  platform::DosError Run() { return CommandlineSection(rig_.ui, config_); }
  // One entry for each wait for a key: the first is the field before any key, the last the one in
  // which the final Esc is read.
  std::vector<int> FieldsEdited() const {
    std::vector<int> fields;
    for (const Seen& seen : rig_.keys.seen()) fields.push_back(EditedField(seen));
    return fields;
  }
  ToolkitRig rig_{"/nonexistent/KELVCFG.HLP"};
  kelvane::ConfigRecord config_ = kelvane::DefaultConfig("c:\\ra");
};

TEST_F(CommandlineSectionTest, ShowsTitleHintsLabelsAndValues) {
  rig_.keys.Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  const platform::ScreenImage& image = rig_.keys.seen()[0].image;
  EXPECT_EQ(TextAt(image, 49, 2, 20), " Commandline section");
  EXPECT_EQ(TextAt(image, 49, 23, 19), " Press F1 for help ");
  EXPECT_EQ(TextAt(image, 3, 23, 38), " Press ESC to return to the main menu ");
  EXPECT_EQ(AttrAt(image, 3, 23), 0x0F);
  EXPECT_EQ(TextAt(image, 4, 5, 37), "External fileview utility (eg. zview)");
  EXPECT_EQ(TextAt(image, 4, 7, 58), "FileBase directory (where HDR,IDX and TXT directories are)");
  EXPECT_EQ(TextAt(image, 4, 9, 28), "External chatter commandline");
  EXPECT_EQ(TextAt(image, 4, 11, 63), "Language file (can be editted with any common dos ascii editor)");
  EXPECT_EQ(AttrAt(image, 4, 11), 0x0F);
  // Field 1 is being edited; the others show their values in light grey.
  EXPECT_EQ(TextAt(image, 4, 6, 21), "C:\\ZVIEW\\ZVIEW @ /N*N");
  // The edit field draws field 1 in its own colour over the light grey value printed first.
  EXPECT_EQ(AttrAt(image, 4, 6), 0x5F);
  EXPECT_EQ(TextAt(image, 4, 8, 15), "C:\\RA\\FILEBASE\\");
  EXPECT_EQ(AttrAt(image, 4, 8), 0x07);
  EXPECT_EQ(TextAt(image, 4, 12, 11), "KELVANE.TXT");
  EXPECT_EQ(rig_.ui.LastKey(), 0);
}

TEST_F(CommandlineSectionTest, UpAndDownWrapAroundTheFourFields) {
  // Up from field 1 wraps to 4 and Down from 4 wraps to 1; Enter moves on like Down. The final Esc
  // is read in field 3.
  rig_.keys.Extended(kUp).Extended(kDown).Enter().Extended(kDown).Extended(kDown).Extended(kUp).Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  EXPECT_EQ(FieldsEdited(), (std::vector<int>{1, 4, 1, 2, 3, 4, 3}));
}

TEST_F(CommandlineSectionTest, F2AndTheShiftedKeysEditTheSameFieldAgainAndF1ShowsHelpFirst) {
  rig_.keys.Extended(kDown).Extended(kF2).Extended(kShiftF2).Extended(kShiftF1).Extended(kF1).Enter().Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  // The help file is missing here: its message box waits for the Enter.
  EXPECT_EQ(FieldsEdited(), (std::vector<int>{1, 2, 2, 2, 2, 0, 2}));
  // Index 5 is the wait after the five keys up to F1, when the message box is open.
  EXPECT_EQ(TextAt(rig_.keys.seen()[5].image, 10, 10, 21), "Helpfile is not found");
}

TEST_F(CommandlineSectionTest, StoresWhatIsTypedAsTypedAndTheDirectoryWithASeparator) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  for (const Case& c :
       {Case{"c:\\ra\\filebase", "c:\\ra\\filebase\\"}, Case{"C:\\RA\\FILEBASE\\", "C:\\RA\\FILEBASE\\"},
        Case{"/srv/bbs/filebase/", "/srv/bbs/filebase/"}, Case{"/srv/bbs/FileBase", "/srv/bbs/FileBase/"},
        Case{"", "\\"}, Case{"d:\\files\\ ", "d:\\files\\"},
        // The field holds 70 characters: the last one gives way to the separator.
        Case{"c:\\" + std::string(66, 'd') + "e", "c:\\" + std::string(66, 'd') + "\\"},
        Case{"/" + std::string(68, 'd') + "e", "/" + std::string(68, 'd') + "/"},
        Case{"c:\\" + std::string(65, 'd') + "\\", "c:\\" + std::string(65, 'd') + "\\"}}) {
    ToolkitRig rig("/nonexistent/KELVCFG.HLP");
    kelvane::ConfigRecord config = kelvane::DefaultConfig("");
    config.ChatCommand.Set("/srv/bbs/chat.sh *N *H");
    config.LanguageFile.Set("kelvane.txt");
    // To field 2, clear it, type, then on through field 3 back to field 2.
    rig.keys.Extended(kDown).Repeat(20, kDel).Type(c.typed).Extended(kDown).Extended(kUp).Esc();
    EXPECT_EQ(CommandlineSection(rig.ui, config), platform::DosError::kNone);
    EXPECT_EQ(config.FileBaseDir.Get(), c.stored) << c.typed;
    // The fields only passed through keep their case.
    EXPECT_EQ(config.ExternalViewer.Get(), "C:\\ZVIEW\\ZVIEW @ /N*N");
    EXPECT_EQ(config.ChatCommand.Get(), "/srv/bbs/chat.sh *N *H");
    EXPECT_EQ(config.LanguageFile.Get(), "kelvane.txt");
  }
}

// A loaded directory without a separator gets one when the cursor passes
// through, in the form the path has.
TEST_F(CommandlineSectionTest, ALoadedDirectoryPassedThroughGetsItsSeparator) {
  for (const auto& [loaded, stored] :
       std::vector<std::pair<std::string, std::string>>{{"/srv/bbs/filebase", "/srv/bbs/filebase/"},
                                                        {"c:\\ra\\filebase", "c:\\ra\\filebase\\"},
                                                        {"/srv/bbs/filebase/", "/srv/bbs/filebase/"}}) {
    ToolkitRig rig("/nonexistent/KELVCFG.HLP");
    kelvane::ConfigRecord config = kelvane::DefaultConfig("");
    config.FileBaseDir.Set(loaded);
    rig.keys.Extended(kDown).Enter().Esc();
    EXPECT_EQ(CommandlineSection(rig.ui, config), platform::DosError::kNone);
    EXPECT_EQ(config.FileBaseDir.Get(), stored) << loaded;
  }
}

// A field left shows what was stored: as typed, and for the file base
// directory the closing separator.
TEST_F(CommandlineSectionTest, ALeftFieldShowsItsStoredForm) {
  rig_.keys.Extended(kDown).Repeat(20, kDel).Type("c:\\ra\\files").Enter().Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  const platform::ScreenImage& image = rig_.keys.seen().back().image;
  EXPECT_EQ(TextAt(image, 4, 6, 22), "C:\\ZVIEW\\ZVIEW @ /N*N ");
  EXPECT_EQ(TextAt(image, 4, 8, 13), "c:\\ra\\files\\ ");
  EXPECT_EQ(AttrAt(image, 4, 8), 0x07);
  EXPECT_EQ(AttrAt(image, 4, 6), 0x07);
}

// A value longer than the field, loaded from a hand-made file, is kept
// whole while the cursor only passes through, and cut to the field's 70
// characters once it is edited.
TEST_F(CommandlineSectionTest, ALongerValueIsKeptUntilItIsEdited) {
  const std::string long_value = std::string(60, 'v') + std::string(15, 'w');
  config_.ExternalViewer.Set(long_value);
  config_.ChatCommand.Set(long_value);
  config_.LanguageFile.Set(long_value);
  // Field 1: End and on; field 2 passed; field 3: one character deleted at
  // its start.
  rig_.keys.Extended(kEnd).Enter().Enter().Extended(kDel).Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  EXPECT_EQ(config_.ExternalViewer.Get(), long_value);
  EXPECT_EQ(config_.ChatCommand.Get(), std::string(59, 'v') + std::string(11, 'w'));
  EXPECT_EQ(config_.LanguageFile.Get(), long_value);
}

TEST_F(CommandlineSectionTest, TypedTextGoesIntoTheFieldAtTheCursor) {
  rig_.keys.Extended(kEnd).Type(" /q").Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  EXPECT_EQ(config_.ExternalViewer.Get(), "C:\\ZVIEW\\ZVIEW @ /N*N /q");
}

}  // namespace
}  // namespace kelvcfg
