// The setup program's screen toolkit: drawing straight into the 80x25 text
// screen's memory, the key reader, the field editor, the message box and the
// help viewer.
//
// One ScreenToolkit holds everything the setup program's screens share: the
// text screen and keyboard handed in, the attribute PutChar writes
// (`CurrentAttr`) and the code of the last key read (`LastKey`). Positions
// are (column, row), both from 1. Nothing is checked against the screen's
// edges: a column past 80 lands on the next row, as in screen memory; only
// writes past the end of memory are dropped.
//
// Whenever the toolkit waits for a key and none is there it calls the
// wait_for_key hook, where the program brings the terminal up to date with
// the screen and waits a little for input. Pauses go through the pause hook.
// Tests leave both empty, so nothing waits on real time. Once the keyboard's
// input has ended (the terminal went away, a test's keys ran out) every
// wait for a key gives Esc at once, so every screen unwinds to the main
// menu's end and the program finishes through its normal way out.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console/local_keyboard.h"
#include "platform/dos_error.h"
#include "platform/text_screen.h"
#include "setup/key_codes.h"

namespace kelvcfg {

inline constexpr std::string_view kHelpFileName = "KELVCFG.HLP";

struct ToolkitHooks {
  // Called while a key is awaited and none is waiting.
  std::function<void()> wait_for_key;
  // Waits for the given time; without it a pause returns at once.
  std::function<void(std::chrono::milliseconds)> pause;
};

class ScreenToolkit {
 public:
  // Both must outlive the toolkit. The help file is looked for under
  // help_file (a DOS path; the name in the current directory by default).
  ScreenToolkit(platform::TextScreen& screen, platform::LocalKeyboard& keyboard, ToolkitHooks hooks = {},
                std::string help_file = std::string(kHelpFileName));

  platform::TextScreen& Screen() { return screen_; }
  const platform::TextScreen& Screen() const { return screen_; }

  std::uint8_t CurrentAttr() const { return current_attr_; }
  std::uint8_t LastKey() const { return last_key_; }
  void SetLastKey(std::uint8_t code) { last_key_ = code; }

  // CurrentAttr = background * 16 + foreground; a foreground of 16 or more
  // gives the blinking form of colour foreground - 16.
  void SetAttr(std::uint8_t foreground, std::uint8_t background);
  // Writes the character with CurrentAttr into the cell.
  void PutChar(int column, int row, std::uint8_t ch);
  // PutChar for each byte of s, rightwards from the given cell.
  void PutString(int column, int row, std::string_view s);
  // Every cell character 0 in light grey on black.
  void ClearScreenBuffer();
  // Copies BackgroundScreen into screen memory.
  void ShowBackground();
  // A box with a double-line top and bottom, single-line sides, filled with
  // blanks, in CurrentAttr; its shadow turns the cells right of it and below
  // it dark grey on black, keeping their characters.
  void DrawBox(int x1, int y1, int x2, int y2);
  // Hides the cursor, and shows it as the editing cursor.
  void CursorOff();
  void CursorOn();
  // Puts the cursor at the cell, on the whole screen.
  void GotoXY(int column, int row);

  // Reads keys until one whose code is in `keys` comes, or Shift+F1, and
  // leaves its code in LastKey: an ordinary key upper-cased, an extended key
  // as its scan code, Shift+F1 as 255. Esc once input has ended.
  void WaitKey(const KeySet& keys);

  // Edits `text` in a field of `width` cells at (column, row) until Enter,
  // Esc, Down, Up, F1, F2, Shift+F2 or Shift+F1 (LastKey 13, 27, 1, 2, 3, 4,
  // 254, 255), then leaves in it the first `width` characters without the
  // trailing blanks and redraws it in light grey on black.
  void EditField(int column, int row, std::string& text, int width);
  // What EditField leaves of `text` when no key changed it: its first
  // `width` characters without the trailing blanks.
  static std::string FieldResult(std::string_view text, int width);

  // Shows the text in a red box over the screen until Enter, then puts the
  // screen back as it was.
  void MessageBox(std::string_view text);

  // Shows screen `screen_number` of the help file, page by page, and puts
  // the screen back as it was; a missing file or screen is reported in a
  // message box. LastKey is 0 afterwards. A read error inside the opened
  // file is returned: the program stops on it.
  [[nodiscard]] platform::DosError ShowHelp(std::uint8_t screen_number);
  // The same for the help file's contents, read already.
  void ShowHelpText(std::string_view contents, std::uint8_t screen_number);

  void Pause(std::chrono::milliseconds duration);

 private:
  // Waits until a key can be read; false once input has ended.
  bool AwaitKey();
  void DrawHelpLine(std::string_view line, int row, bool& highlight);

  platform::TextScreen& screen_;
  platform::LocalKeyboard& keyboard_;
  ToolkitHooks hooks_;
  std::string help_file_;
  std::uint8_t current_attr_ = platform::kNormalAttribute;
  std::uint8_t last_key_ = 0;
};

}  // namespace kelvcfg
