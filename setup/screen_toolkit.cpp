// Drawing, keys, the field editor and the message box of the setup
// program's toolkit. The help viewer is in help_viewer.cpp.
#include "setup/screen_toolkit.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "setup/background_screen.h"
#include "setup/setup_text.h"

namespace kelvcfg {
namespace {

constexpr std::uint8_t kShadowAttribute = 0x08;

// Box-drawing characters of code page 437.
constexpr std::uint8_t kDoubleHorizontal = 205;
constexpr std::uint8_t kSingleVertical = 179;
constexpr std::uint8_t kTopLeft = 213;
constexpr std::uint8_t kTopRight = 184;
constexpr std::uint8_t kBottomLeft = 212;
constexpr std::uint8_t kBottomRight = 190;

// What the extended keys that end an edit leave in LastKey.
struct FieldExit {
  std::uint8_t scan;
  std::uint8_t code;
};
// An extended key that is to end an edit needs both an entry here and a test in EndsEdit, which
// sees these codes and not the scan codes.
constexpr FieldExit kFieldExits[] = {
    {key::kDown, key::kFieldDown},
    {key::kUp, key::kFieldUp},
    {key::kF1, key::kFieldF1},
    {key::kF2, key::kFieldF2},
    {key::kShiftF2Scan, key::kFieldShiftF2},
    {key::kShiftF1Scan, key::kFieldShiftF1},
};

bool EndsEdit(std::uint8_t code) {
  return code == key::kFieldDown || code == key::kFieldUp || code == key::kFieldF1 || code == key::kFieldF2 ||
         code == key::kEnter || code == key::kEsc || code == key::kFieldShiftF2 || code == key::kFieldShiftF1;
}

// Characters dropped from the end of an edited field.
bool IsTrailingFiller(char c) {
  // char may be signed, so without the cast the bytes 254 and 255 would compare as negative
  // numbers and never match.
  const auto b = static_cast<std::uint8_t>(c);
  return b == 0 || b == ' ' || b == 254 || b == 255;
}

}  // namespace

ScreenToolkit::ScreenToolkit(platform::TextScreen& screen, platform::LocalKeyboard& keyboard, ToolkitHooks hooks,
                             std::string help_file)
    : screen_(screen), keyboard_(keyboard), hooks_(std::move(hooks)), help_file_(std::move(help_file)) {
  screen_.SetWindow(1, 1, platform::kScreenColumns, platform::kScreenRows);
}

void ScreenToolkit::SetAttr(std::uint8_t foreground, std::uint8_t background) {
  // Byte arithmetic, as the attribute is one byte: out-of-range colours from
  // a hand-made file wrap rather than fail.
  if (foreground < 16) {
    // For example, 15 on 5 gives 5 * 16 + 15 = 95.
    current_attr_ = static_cast<std::uint8_t>(background * 16 + foreground);
  } else {
    // Adding 8 to the background sets bit 7, the blink bit: foreground 30 on 4 gives (4 + 8) * 16
    // + 14 = 206.
    current_attr_ = static_cast<std::uint8_t>((background + 8) * 16 + (foreground - 16));
  }
}

void ScreenToolkit::PutChar(int column, int row, std::uint8_t ch) {
  screen_.PutCell(column, row, ch, current_attr_);
}

void ScreenToolkit::PutString(int column, int row, std::string_view s) {
  screen_.DirectWrite(column, row, s, current_attr_);
}

void ScreenToolkit::ClearScreenBuffer() {
  screen_.Fill(0, platform::kNormalAttribute);
}

void ScreenToolkit::ShowBackground() {
  screen_.Restore(BackgroundScreen());
}

void ScreenToolkit::DrawBox(int x1, int y1, int x2, int y2) {
  for (int x = x1 + 1; x <= x2 - 1; ++x) {
    PutChar(x, y1, kDoubleHorizontal);
    PutChar(x, y2, kDoubleHorizontal);
  }
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    PutChar(x1, y, kSingleVertical);
    PutChar(x2, y, kSingleVertical);
  }
  PutChar(x1, y1, kTopLeft);
  PutChar(x2, y1, kTopRight);
  PutChar(x1, y2, kBottomLeft);
  PutChar(x2, y2, kBottomRight);
  for (int y = y1 + 1; y <= y2 - 1; ++y) {
    for (int x = x1 + 1; x <= x2 - 1; ++x) PutChar(x, y, ' ');
  }
  // The shadow reaches two columns and one row past the box. For the corners (8, 8) and (74, 12)
  // it covers columns 75 and 76 on rows 9 to 13, then columns 10 to 76 on row 13.
  for (int y = y1 + 1; y <= y2 + 1; ++y) {
    screen_.SetAttributeAt(x2 + 1, y, kShadowAttribute);
    screen_.SetAttributeAt(x2 + 2, y, kShadowAttribute);
  }
  for (int x = x1 + 2; x <= x2 + 2; ++x) screen_.SetAttributeAt(x, y2 + 1, kShadowAttribute);
}

void ScreenToolkit::CursorOff() {
  screen_.SetCursorVisible(false);
}

void ScreenToolkit::CursorOn() {
  screen_.SetCursorVisible(true);
}

void ScreenToolkit::GotoXY(int column, int row) {
  // Past the right edge the cursor goes on along the next rows, as cells do.
  const int index = (row - 1) * platform::kScreenColumns + (column - 1);
  // Outside screen memory the cursor stays where it was. A field that ends in the screen's last
  // cell gets here when the cursor stands after its last character.
  if (index < 0 || index >= static_cast<int>(platform::kScreenCells)) return;
  // Column 81 of row 5 has index 400, which is column 1 of row 6.
  screen_.MoveCursor(index % platform::kScreenColumns + 1, index / platform::kScreenColumns + 1);
}

// Waiting keys are looked for before the end of input, so keys typed ahead are still handed out.
// Without a hook, true does not mean that a key is there yet.
bool ScreenToolkit::AwaitKey() {
  while (!keyboard_.KeyWaiting()) {
    if (keyboard_.InputEnded()) return false;
    // Without a hook the keyboard's own read does the waiting.
    if (!hooks_.wait_for_key) return true;
    hooks_.wait_for_key();
  }
  return true;
}

void ScreenToolkit::WaitKey(const KeySet& keys) {
  for (;;) {
    // Esc is given even when `keys` does not hold it, so callers must cope with it; with the input
    // gone, looping on would never end.
    if (!AwaitKey()) {
      last_key_ = key::kEsc;
      return;
    }
    // A 0 announces an extended key whose scan code is the next byte. Both are read in one pass,
    // or the scan code would later pass for a character.
    const std::uint8_t ch = keyboard_.ReadKey();
    if (ch != 0) {
      // The test below sees the upper-cased code, so `keys` must hold letters as capitals.
      last_key_ = static_cast<std::uint8_t>(kelvane::UpCase(static_cast<char>(ch)));
    } else {
      const std::uint8_t scan = keyboard_.ReadKey();
      last_key_ = scan == key::kShiftF1Scan ? key::kShiftF1 : scan;
    }
    if (last_key_ == key::kShiftF1 || keys.test(last_key_)) return;
  }
}

// Works on a padded copy of constant length and redraws all of it before each key. The copy is
// stored back whichever key ended the edit, so Esc keeps the changes too.
void ScreenToolkit::EditField(int column, int row, std::string& text, int width) {
  width = std::max(width, 0);
  std::string field = text;
  if (field.size() < static_cast<std::size_t>(width)) field.resize(static_cast<std::size_t>(width), ' ');
  // The larger of text length and width: a text of 12 in a field of 10 gives 12, so the cursor can
  // reach the tail although only 10 characters are kept.
  const int n = static_cast<int>(field.size());
  int p = 0;  // the cursor stands before character p (counted from 0)

  for (;;) {
    SetAttr(15, 5);
    PutString(column, row, field);
    GotoXY(column + p, row);
    CursorOn();
    bool extended = false;
    std::uint8_t code = key::kEsc;
    if (AwaitKey()) {
      code = keyboard_.ReadKey();
      if (code == 0) {
        extended = true;
        code = keyboard_.ReadKey();
      }
    }
    CursorOff();
    last_key_ = code;

    if (extended) {
      last_key_ = 0;  // extended keys without a meaning here do nothing
      for (const FieldExit& exit : kFieldExits) {
        if (exit.scan == code) last_key_ = exit.code;
      }
      switch (code) {
        case key::kDel:
          if (p < n) {
            field.erase(static_cast<std::size_t>(p), 1);
            // The added blank keeps the length at n, which the cursor's limit and the final redraw
            // rely on.
            field.push_back(' ');
          }
          break;
        case key::kLeft:
          // This can give -1; the clamp after the key handling brings it back to 0.
          --p;
          break;
        case key::kRight:
          ++p;
          break;
        case key::kHome:
          p = 0;
          break;
        case key::kEnd: {
          const auto last = field.find_last_not_of(' ');
          // The cursor goes behind the last non-blank: "C:\RA" padded to 10 gives 4 + 1 = 5. In an
          // all-blank field it goes behind the first blank.
          p = last == std::string::npos ? 1 : static_cast<int>(last) + 1;
          break;
        }
        default:
          break;
      }
    } else if (code >= 32) {
      // Insert; the field's last character falls off its end.
      if (p < n) {
        // Typing X at p = 1 in "ABC " gives "AXBC" and p = 2.
        field.insert(static_cast<std::size_t>(p), 1, static_cast<char>(code));
        field.pop_back();
        ++p;
      }
    } else if (code == key::kBackspace) {
      if (p > 0) {
        field.erase(static_cast<std::size_t>(p - 1), 1);
        field.push_back(' ');
        --p;
      }
    }
    p = std::clamp(p, 0, n);

    if (EndsEdit(last_key_)) break;
  }

  const std::string result = FieldResult(field, width);
  text = result;
  // Blank the whole width drawn, so that no cut-off tail of a longer value
  // stays on the screen.
  SetAttr(7, 0);
  // The width is passed as one byte, hence the cap: 300 would otherwise turn into 44.
  PutString(column, row, PadRight(result, static_cast<std::uint8_t>(std::min(n, 255)), ' '));
}

std::string ScreenToolkit::FieldResult(std::string_view text, int width) {
  // Cutting comes before stripping, so blanks that become last through the cut go too: "AB  CD"
  // with width 4 gives "AB".
  std::string result(text.substr(0, static_cast<std::size_t>(std::max(width, 0))));
  while (!result.empty() && IsTrailingFiller(result.back())) result.pop_back();
  return result;
}

// The text is neither wrapped nor cut; 64 characters fit between column 10 and the right border at
// 74. Shift+F1 and the end of input close the box as well, since WaitKey returns on both.
void ScreenToolkit::MessageBox(std::string_view text) {
  const platform::ScreenImage saved = screen_.Save();
  SetAttr(12, 4);
  DrawBox(8, 8, 74, 12);
  SetAttr(14, 4);
  // The captions overwrite parts of the border, so they must follow DrawBox.
  PutString(9, 8, " Message ");
  PutString(9, 12, " Press enter ");
  SetAttr(15, 4);
  PutString(10, 10, text);
  WaitKey(Keys({key::kEnter}));
  screen_.Restore(saved);
}

void ScreenToolkit::Pause(std::chrono::milliseconds duration) {
  if (hooks_.pause) hooks_.pause(duration);
}

}  // namespace kelvcfg
