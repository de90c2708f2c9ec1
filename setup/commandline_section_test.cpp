/*
 * Runs the commandline section on scripted keys and checks which field is edited after each key,
 * what the screen shows and what ends up in the record. Keys are queued on a rig before the call
 * and end with Esc, which makes the section return. The rig records the screen and the cursor at
 * each wait for a key, and the field being edited is worked out from the cursor's row. A field is
 * stored whenever it is left, by Esc too, so the expected record depends on which fields the keys
 * pass through.
 */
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

TEST_F(CommandlineSectionTest, StoresEveryFieldPassedUpperCasedAndTheDirectoryWithABackslash) {
  struct Case {
    std::string typed;
    std::string stored;
  };
  // The fifth case types 70 characters; a backslash would make 71, so the text is cut to 69 before
  // it is added. The sixth has 69 and already ends in a backslash, so it stays whole.
  for (const Case& c :
       {Case{"c:\\ra\\filebase", "C:\\RA\\FILEBASE\\"}, Case{"C:\\RA\\FILEBASE\\", "C:\\RA\\FILEBASE\\"},
        Case{"", "\\"}, Case{"d:\\files\\ ", "D:\\FILES\\"},
        // The field holds 70 characters: the last one gives way to the backslash.
        Case{"c:\\" + std::string(66, 'd') + "e", "C:\\" + std::string(66, 'D') + "\\"},
        Case{"c:\\" + std::string(65, 'd') + "\\", "C:\\" + std::string(65, 'D') + "\\"}}) {
    ToolkitRig rig("/nonexistent/KELVCFG.HLP");
    kelvane::ConfigRecord config = kelvane::DefaultConfig("");
    // Field 3 is only passed through, with nothing typed, yet its lower case must come out
    // upper-cased.
    config.ChatCommand.Set("chat *n");
    // To field 2, clear it, type, then on through field 3 back to field 2.
    rig.keys.Extended(kDown).Repeat(20, kDel).Type(c.typed).Extended(kDown).Extended(kUp).Esc();
    EXPECT_EQ(CommandlineSection(rig.ui, config), platform::DosError::kNone);
    // Field 2 was stored twice, on Down and again on Esc: the second pass must not add another
    // backslash or cut another character.
    EXPECT_EQ(config.FileBaseDir.Get(), c.stored) << c.typed;
    EXPECT_EQ(config.ExternalViewer.Get(), "C:\\ZVIEW\\ZVIEW @ /N*N");
    EXPECT_EQ(config.ChatCommand.Get(), "CHAT *N");
    EXPECT_EQ(config.LanguageFile.Get(), "KELVANE.TXT");
  }
}

// A field left shows what was stored: upper case, and for the file base
// directory the closing backslash.
TEST_F(CommandlineSectionTest, ALeftFieldShowsItsStoredForm) {
  rig_.keys.Extended(kDown).Repeat(20, kDel).Type("c:\\ra\\files").Enter().Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  // The last picture is from the wait for Esc, with field 3 being edited, so fields 1 and 2 have
  // both been left and redrawn.
  const platform::ScreenImage& image = rig_.keys.seen().back().image;
  EXPECT_EQ(TextAt(image, 4, 6, 22), "C:\\ZVIEW\\ZVIEW @ /N*N ");
  EXPECT_EQ(TextAt(image, 4, 8, 13), "C:\\RA\\FILES\\ ");
  EXPECT_EQ(AttrAt(image, 4, 8), 0x07);
  EXPECT_EQ(AttrAt(image, 4, 6), 0x07);
}

TEST_F(CommandlineSectionTest, ALongerValueIsCutTo70OnceItsFieldWasVisited) {
  const std::string long_value = std::string(60, 'v') + std::string(15, 'w');
  config_.ExternalViewer.Set(long_value);
  config_.LanguageFile.Set(long_value);
  // Enter leaves field 1 and Esc leaves field 2, so fields 3 and 4 are not stored again.
  rig_.keys.Extended(kEnd).Enter().Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  // The cut comes from the edit field, which is given a width of 70; the section itself shortens
  // only directories. Of the 75 characters the last five are lost.
  EXPECT_EQ(config_.ExternalViewer.Get(), std::string(60, 'V') + std::string(10, 'W'));
  // Field 4 was never visited: it stays as it was loaded.
  EXPECT_EQ(config_.LanguageFile.Get(), long_value);
}

TEST_F(CommandlineSectionTest, TypedTextGoesIntoTheFieldAtTheCursor) {
  // End puts the cursor behind the value, so the text is appended. Esc keeps the change and stores
  // it upper-cased.
  rig_.keys.Extended(kEnd).Type(" /q").Esc();
  EXPECT_EQ(Run(), platform::DosError::kNone);
  EXPECT_EQ(config_.ExternalViewer.Get(), "C:\\ZVIEW\\ZVIEW @ /N*N /Q");
}

}  // namespace
}  // namespace kelvcfg
