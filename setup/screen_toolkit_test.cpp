/*
 * Drives the toolkit with scripted keys and checks what it leaves in screen memory, in the cursor
 * and in LastKey. A ToolkitRig holds one screen, one keyboard and one toolkit. Keys are normally
 * queued before the call under test, because WaitKey and EditField come back on a key that ends
 * them or on the Esc that follows the last queued key. keys.seen() keeps the screen and cursor as
 * they stood before a key was handed over, so seen()[0] shows what was drawn on entry and
 * seen()[1] the effect of the first key.
 */
#include "setup/screen_toolkit.h"

#include <gtest/gtest.h>

#include "setup/setup_test_fixture.h"

namespace kelvcfg {
namespace {

using platform::scan::kDel;
using platform::scan::kDown;
using platform::scan::kEnd;
using platform::scan::kF1;
using platform::scan::kF2;
using platform::scan::kF5;
using platform::scan::kHome;
using platform::scan::kLeft;
using platform::scan::kRight;
using platform::scan::kShiftF1;
using platform::scan::kShiftF2;
using platform::scan::kUp;
using testing::AttrAt;
using testing::CharAt;
using testing::TextAt;
using testing::ToolkitRig;

TEST(SetAttr, GivesBackgroundTimes16PlusForegroundOrTheBlinkingForm) {
  struct Case {
    std::uint8_t foreground;
    std::uint8_t background;
    std::uint8_t expected;
  };
  // Below 16 the foreground is simply added: 15 on 5 is 5 * 16 + 15 = 0x5F. From 16 on, the excess
  // 16 is taken off and the blink bit 0x80 set instead: 17 on 0 is 1 + 0x80 = 0x81, and 16 on 1 is
  // 0 + 0x10 + 0x80 = 0x90. 31 on 7 sets all eight bits.
  for (const Case& c : {Case{15, 5, 0x5F}, Case{17, 0, 0x81}, Case{7, 0, 0x07}, Case{0, 7, 0x70}, Case{31, 7, 0xFF},
                        Case{16, 1, 0x90}}) {
    ToolkitRig rig;
    rig.ui.SetAttr(c.foreground, c.background);
    EXPECT_EQ(rig.ui.CurrentAttr(), c.expected) << int{c.foreground} << " on " << int{c.background};
  }
}

TEST(PutString, WritesWithTheCurrentAttributeAndRunsOnPastColumn80) {
  ToolkitRig rig;
  rig.ui.SetAttr(14, 1);
  // a and b fill columns 79 and 80 of row 1, and c goes to column 1 of row 2. TextAt reads on in
  // the same way, so the three cells compare as one string. The attribute check then names the
  // wrapped cell by its own position: 1 * 16 + 14 = 0x1E.
  rig.ui.PutString(79, 1, "abc");
  const platform::ScreenImage image = rig.screen.Save();
  EXPECT_EQ(TextAt(image, 79, 1, 3), "abc");
  EXPECT_EQ(AttrAt(image, 1, 2), 0x1E);
  // Nothing is written past the end of the screen.
  rig.ui.PutString(80, 25, "xyz");
  EXPECT_EQ(CharAt(rig.screen.Save(), 80, 25), 'x');

  // Writing nothing must not count as a change to the screen.
  const std::uint64_t before = rig.screen.ChangeCount();
  rig.ui.PutString(1, 1, "");
  EXPECT_EQ(rig.screen.ChangeCount(), before);
}

TEST(ClearScreenBuffer, SetsEveryCellToCharacterZeroInLightGrey) {
  ToolkitRig rig;
  // Starts from another character and attribute, so that a cell the clearing missed would show.
  rig.screen.Fill('x', 0x1F);
  rig.ui.ClearScreenBuffer();
  const platform::ScreenImage image = rig.screen.Save();
  // An image holds two bytes for a cell, the character and then its attribute, hence the step of
  // 2.
  for (std::size_t i = 0; i < image.size(); i += 2) {
    ASSERT_EQ(image[i], 0) << i;
    ASSERT_EQ(image[i + 1], 0x07) << i;
  }
}

TEST(DrawBox, DrawsFrameFillAndAShadowOfAttributesOnly) {
  ToolkitRig rig;
  rig.screen.Fill('x', 0x1E);
  rig.ui.SetAttr(12, 4);
  // 12 on 4 gives the box 4 * 16 + 12 = 0x4C. Its inside is 74 - 8 - 1 = 65 columns wide and
  // covers rows 9 to 11.
  rig.ui.DrawBox(8, 8, 74, 12);
  const platform::ScreenImage image = rig.screen.Save();

  EXPECT_EQ(CharAt(image, 8, 8), 213);
  EXPECT_EQ(CharAt(image, 74, 8), 184);
  EXPECT_EQ(CharAt(image, 8, 12), 212);
  EXPECT_EQ(CharAt(image, 74, 12), 190);
  for (int x = 9; x <= 73; ++x) {
    EXPECT_EQ(CharAt(image, x, 8), 205) << x;
    EXPECT_EQ(CharAt(image, x, 12), 205) << x;
  }
  for (int y = 9; y <= 11; ++y) {
    EXPECT_EQ(CharAt(image, 8, y), 179) << y;
    EXPECT_EQ(CharAt(image, 74, y), 179) << y;
    EXPECT_EQ(TextAt(image, 9, y, 65), std::string(65, ' ')) << y;
  }

  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const bool in_box = x >= 8 && x <= 74 && y >= 8 && y <= 12;
      // The shadow is the box moved two columns right and one row down (columns 10 to 76, rows 9
      // to 13), less the box itself. That leaves columns 75 and 76 beside it and row 13 below it.
      // The loop visits the whole screen, so a stray write elsewhere fails too.
      const bool shadow = ((x == 75 || x == 76) && y >= 9 && y <= 13) || (y == 13 && x >= 10 && x <= 76);
      if (in_box) {
        ASSERT_EQ(AttrAt(image, x, y), 0x4C) << x << "," << y;
      } else if (shadow) {
        ASSERT_EQ(AttrAt(image, x, y), 0x08) << x << "," << y;
        ASSERT_EQ(CharAt(image, x, y), 'x') << x << "," << y;
      } else {
        ASSERT_EQ(AttrAt(image, x, y), 0x1E) << x << "," << y;
        ASSERT_EQ(CharAt(image, x, y), 'x') << x << "," << y;
      }
    }
  }
}

TEST(WaitKey, FoldsCharactersAndScanCodesIntoOneCode) {
  struct Case {
    platform::BiosKey key;
    std::uint8_t expected;
  };
  // 'h' is upper-cased to 'H', code 72, which is also the scan code of Up. In the same way 'P' is
  // 80, the scan code of Down, and ';' is 59, that of F1. LastKey therefore cannot tell such a
  // character from the extended key.
  for (const Case& c : {
           Case{platform::KeyForCharacter('h'), key::kUp},
           Case{platform::KeyForCharacter('H'), key::kUp},
           Case{platform::KeyForCharacter('p'), key::kDown},
           Case{platform::KeyForCharacter(';'), key::kF1},
           Case{platform::ExtendedKey(kUp), key::kUp},
           Case{platform::ExtendedKey(kF1), key::kF1},
           Case{platform::KeyForCharacter('\r'), key::kEnter},
       }) {
    ToolkitRig rig;
    rig.keys.Key(c.key);
    rig.ui.WaitKey(Keys({key::kUp, key::kDown, key::kF1, key::kEnter}));
    EXPECT_EQ(rig.ui.LastKey(), c.expected) << int{c.key.ch} << "/" << int{c.key.scan};
    EXPECT_EQ(rig.keys.Left(), 0u);
  }
}

TEST(WaitKey, SkipsKeysOutsideTheSetButAlwaysReturnsOnShiftF1) {
  ToolkitRig rig;
  // Six keys are queued. The first wait skips x, q and F2, stops at Enter and leaves two. The
  // second asks for Esc alone, yet Shift+F1 ends it, and the F1 behind it stays queued.
  rig.keys.Type("xq").Extended(kF2).Type("\r").Extended(kShiftF1).Extended(kF1);
  rig.ui.WaitKey(Keys({key::kEnter}));
  EXPECT_EQ(rig.ui.LastKey(), key::kEnter);
  EXPECT_EQ(rig.keys.Left(), 2u);
  rig.ui.WaitKey(Keys({key::kEsc}));
  EXPECT_EQ(rig.ui.LastKey(), 255);
  EXPECT_EQ(rig.keys.Left(), 1u);
}

TEST(WaitKey, GivesEscOnceInputHasEnded) {
  ToolkitRig rig;
  rig.keys.Type("x");
  // x is outside the set and is used up; then the queue is empty and Esc comes back although the
  // set holds Enter alone. A caller has to expect Esc even where it did not ask for it.
  rig.ui.WaitKey(Keys({key::kEnter}));
  EXPECT_EQ(rig.ui.LastKey(), key::kEsc);
}

TEST(WaitKey, CallsTheWaitHookWhileNoKeyIsThere) {
  platform::TextScreen screen;
  platform::QueuedKeyboard keyboard;
  int waits = 0;
  ToolkitHooks hooks;
  // The first two calls bring no key, so the toolkit has to call again; the third queues Enter. A
  // final count of exactly 3 shows that the hook is not called once more after the key has come.
  // The lambda refers to `waits` and `keyboard`, so both have to live as long as the toolkit uses
  // it.
  hooks.wait_for_key = [&] {
    if (++waits == 3) keyboard.Push(platform::KeyForCharacter('\r'));
  };
  // A keyboard that has not ended yet while empty.
  class Waiting final : public platform::LocalKeyboard {
   public:
    explicit Waiting(platform::QueuedKeyboard& inner) : inner_(inner) {}
    // If this gave true for the empty queue, WaitKey would return Esc at once and the hook would
    // never get to supply its key.
    bool InputEnded() const override { return false; }

   protected:
    bool KeyReady() override { return inner_.KeyWaiting(); }
    platform::BiosKey NextKey() override { return inner_.ReadBiosKey(); }

   private:
    platform::QueuedKeyboard& inner_;
  } waiting(keyboard);
  ScreenToolkit ui(screen, waiting, hooks);
  ui.WaitKey(Keys({key::kEnter}));
  EXPECT_EQ(ui.LastKey(), key::kEnter);
  EXPECT_EQ(waits, 3);
}

class EditFieldTest : public ::testing::Test {
 protected:
  // EditField changes its argument in place, so this edits a copy and returns the result. At the
  // default width the field covers columns 5 to 14.
  std::string Edit(std::string text, int width = 10) {
    rig_.ui.EditField(5, 10, text, width);
    return text;
  }
  ToolkitRig rig_;
};

TEST_F(EditFieldTest, ShowsThePaddedFieldInWhiteOnMagentaAndEndGoesAfterTheLastCharacter) {
  rig_.keys.Extended(kEnd).Enter();
  EXPECT_EQ(Edit("abc"), "abc");
  EXPECT_EQ(rig_.ui.LastKey(), key::kEnter);

  // The state before End took effect: the field is drawn and the cursor still stands on its first
  // character.
  const testing::Seen& first = rig_.keys.seen()[0];
  EXPECT_EQ(TextAt(first.image, 5, 10, 10), "abc       ");
  for (int x = 5; x < 15; ++x) EXPECT_EQ(AttrAt(first.image, x, 10), 0x5F) << x;
  EXPECT_EQ(first.cursor_column, 5);
  EXPECT_EQ(first.cursor_row, 10);
  EXPECT_TRUE(first.cursor_visible);
  // After End the cursor stands after the c.
  EXPECT_EQ(rig_.keys.seen()[1].cursor_column, 8);

  // Afterwards the value is redrawn padded in light grey on black, and the
  // cursor is hidden.
  const platform::ScreenImage after = rig_.screen.Save();
  EXPECT_EQ(TextAt(after, 5, 10, 10), "abc       ");
  for (int x = 5; x < 15; ++x) EXPECT_EQ(AttrAt(after, x, 10), 0x07) << x;
  EXPECT_FALSE(rig_.screen.CursorVisible());
}

TEST_F(EditFieldTest, InsertsAtTheCursorAndDeletes) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<platform::BiosKey> keys;
    std::string expected;
  };
  const auto ch = [](char c) { return platform::KeyForCharacter(static_cast<std::uint8_t>(c)); };
  const auto ext = platform::ExtendedKey;
  // Positions here count from 1. After twelve Rights in a field of 10 the cursor stands at
  // position 11, just behind the last cell; Left brings it to 10, where '!' goes in. At position
  // 11 of a full field a typed character has no room. In "abc" End goes to position 4 and two
  // Rights to 6, so the blanks passed over become part of the text. 'h' and 'p' stay letters: the
  // folding that makes them Up and Down in WaitKey must not happen here.
  const std::vector<Case> cases = {
      {"insert in the middle", "abc", {ext(kRight), ch('Z')}, "aZbc"},
      {"lower case stays", "", {ch('h'), ch('p')}, "hp"},
      {"backspace at the start does nothing", "abc", {ch('\b')}, "abc"},
      {"backspace removes before the cursor", "abc", {ext(kRight), ext(kRight), ch('\b')}, "ac"},
      {"del removes under the cursor", "abc", {ext(kRight), ext(kDel)}, "ac"},
      {"del at the start", "abc", {ext(kDel)}, "bc"},
      {"typing into a full field drops its last character", "abcdefghij", {ch('X')}, "Xabcdefghi"},
      {"typing at the end of a full field does nothing", "abcdefghij", {ext(kEnd), ch('X')}, "abcdefghij"},
      {"home goes back to the start", "abc", {ext(kEnd), ext(kHome), ch('-')}, "-abc"},
      {"left stops at the start", "abc", {ext(kLeft), ext(kLeft), ch('-')}, "-abc"},
      {"right goes on into the blanks", "abc", {ext(kEnd), ext(kRight), ext(kRight), ch('!')}, "abc  !"},
      {"right stops at the field's end",
       "abc",
       {ext(kRight), ext(kRight), ext(kRight), ext(kRight), ext(kRight), ext(kRight), ext(kRight), ext(kRight),
        ext(kRight), ext(kRight), ext(kRight), ext(kRight), ext(kLeft), ch('!')},
       "abc      !"},
      {"end in an empty field goes to column 2", "", {ext(kEnd), ch('x')}, " x"},
      {"other extended keys do nothing", "abc", {ext(kF5), ext(platform::scan::kPgDn)}, "abc"},
      {"control characters do nothing", "abc", {ch('\x05'), ch('\t')}, "abc"},
      {"all blanks give the empty text", "   ", {}, ""},
  };
  for (const Case& c : cases) {
    // A fresh rig keeps keys and screen of one case out of the next. Enter is added below, so the
    // lists hold just the editing keys.
    ToolkitRig rig;
    for (const platform::BiosKey& k : c.keys) rig.keys.Key(k);
    rig.keys.Enter();
    std::string text = c.text;
    rig.ui.EditField(5, 10, text, 10);
    EXPECT_EQ(text, c.expected) << c.name;
    EXPECT_EQ(rig.ui.LastKey(), key::kEnter) << c.name;
  }
}

TEST_F(EditFieldTest, EndsOnTheFieldKeysWithTheirCodes) {
  struct Case {
    platform::BiosKey key;
    std::uint8_t code;
  };
  const auto ext = platform::ExtendedKey;
  // The characters 1 to 4 end the edit like Down, Up, F1 and F2, because they carry the same
  // codes.
  for (const Case& c :
       {Case{ext(kDown), 1}, Case{ext(kUp), 2}, Case{ext(kF1), 3}, Case{ext(kF2), 4}, Case{ext(kShiftF2), 254},
        Case{ext(kShiftF1), 255}, Case{platform::KeyForCharacter(1), 1}, Case{platform::KeyForCharacter(2), 2},
        Case{platform::KeyForCharacter(3), 3}, Case{platform::KeyForCharacter(4), 4},
        Case{platform::KeyForCharacter(27), 27}, Case{platform::KeyForCharacter(13), 13}}) {
    ToolkitRig rig;
    // The typed text is ten characters long, so Left() == 10 below shows that nothing was read
    // after the ending key.
    rig.keys.Key(c.key).Type("never read");
    std::string text = "abc";
    rig.ui.EditField(5, 10, text, 10);
    EXPECT_EQ(rig.ui.LastKey(), c.code) << int{c.key.ch} << "/" << int{c.key.scan};
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(rig.keys.Left(), 10u);
  }
}

TEST_F(EditFieldTest, ATypedCharacter254IsInsertedThenEndsTheEditAndIsDroppedAtTheEnd) {
  // 254 is also the code of Shift+F2, so this character ends the edit although it was typed as
  // text. The result is "ab" without it, and the x behind it stays unread.
  rig_.keys.Extended(kEnd).Key(platform::KeyForCharacter(254)).Type("x");
  EXPECT_EQ(Edit("ab"), "ab");
  EXPECT_EQ(rig_.ui.LastKey(), 254);
  EXPECT_EQ(rig_.keys.Left(), 1u);
}

TEST_F(EditFieldTest, ALongerValueIsShownWholeAndCutToTheWidth) {
  // 75 characters from column 5 on reach column 79, five cells past the 70-cell field, and End
  // puts the cursor at 5 + 75 = 80. The result keeps the 70 v's; WXYZ! stood in columns 75 to 79,
  // which have to be blank afterwards.
  const std::string long_value = std::string(70, 'v') + "WXYZ!";
  rig_.keys.Extended(kEnd).Enter();
  EXPECT_EQ(Edit(long_value, 70), std::string(70, 'v'));
  // The whole value is edited: End goes after its 75th character.
  EXPECT_EQ(TextAt(rig_.keys.seen()[0].image, 5, 10, 75), long_value);
  EXPECT_EQ(rig_.keys.seen()[1].cursor_column, 80);
  // No cut-off tail stays on the screen.
  EXPECT_EQ(TextAt(rig_.screen.Save(), 75, 10, 5), "     ");
}

TEST_F(EditFieldTest, EndsAsEscWhenInputHasEnded) {
  rig_.keys.Type("xy");
  // x and y went in at the start, ahead of abc. Ending by Esc keeps what was typed; it does not
  // undo the edit.
  EXPECT_EQ(Edit("abc"), "xyabc");
  EXPECT_EQ(rig_.ui.LastKey(), key::kEsc);
}

TEST(MessageBox, ShowsTheTextInARedBoxUntilEnterAndRestoresTheScreen) {
  ToolkitRig rig;
  rig.screen.Fill('.', 0x17);
  const platform::ScreenImage before = rig.screen.Save();
  // Esc and the blank are read but do not close the box, which is why three snapshots are
  // expected.
  rig.keys.Esc().Type(" ").Enter();
  rig.ui.MessageBox("Something happened");
  ASSERT_EQ(rig.keys.seen().size(), 3u);
  const platform::ScreenImage& shown = rig.keys.seen()[0].image;
  EXPECT_EQ(CharAt(shown, 8, 8), 213);
  EXPECT_EQ(AttrAt(shown, 8, 8), 0x4C);
  EXPECT_EQ(TextAt(shown, 9, 8, 9), " Message ");
  // Frame, title and text share background 4 and differ in the foreground: 12, 14 and 15.
  EXPECT_EQ(AttrAt(shown, 9, 8), 0x4E);
  EXPECT_EQ(TextAt(shown, 9, 12, 13), " Press enter ");
  EXPECT_EQ(TextAt(shown, 10, 10, 18), "Something happened");
  EXPECT_EQ(AttrAt(shown, 10, 10), 0x4F);
  EXPECT_EQ(AttrAt(shown, 75, 9), 0x08);
  // Compares characters and attributes of the whole screen, so the shadow, which lies outside the
  // box, has to be undone as well.
  EXPECT_EQ(rig.screen.Save(), before);
  EXPECT_EQ(rig.ui.LastKey(), key::kEnter);
}

}  // namespace
}  // namespace kelvcfg
