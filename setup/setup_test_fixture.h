// What the setup program's tests share: a keyboard that hands out scripted
// keys and remembers how the screen looked each time a key was read, and
// readers for cells of a screen image.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/console/local_keyboard.h"
#include "platform/text_screen.h"
#include "setup/screen_toolkit.h"

namespace kelvcfg::testing {

// The screen as a program showed it while it waited for one key.
struct Seen {
  platform::ScreenImage image{};
  int cursor_column = 0;
  int cursor_row = 0;
  bool cursor_visible = false;
};

inline std::string TextAt(const platform::ScreenImage& image, int column, int row, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t cell = static_cast<std::size_t>((row - 1) * platform::kScreenColumns + (column - 1)) + i;
    text.push_back(static_cast<char>(image[cell * 2]));
  }
  return text;
}

inline std::uint8_t AttrAt(const platform::ScreenImage& image, int column, int row) {
  return image[static_cast<std::size_t>((row - 1) * platform::kScreenColumns + (column - 1)) * 2 + 1];
}

inline std::uint8_t CharAt(const platform::ScreenImage& image, int column, int row) {
  return image[static_cast<std::size_t>((row - 1) * platform::kScreenColumns + (column - 1)) * 2];
}

// Keys handed out in order; before each one is handed out the screen is
// recorded. Once the keys have run out input has ended.
class ScriptedKeyboard final : public platform::LocalKeyboard {
 public:
  explicit ScriptedKeyboard(const platform::TextScreen& screen) : screen_(screen) {}

  ScriptedKeyboard& Key(platform::BiosKey key) {
    keys_.push_back(key);
    return *this;
  }
  ScriptedKeyboard& Extended(std::uint8_t scan_code) { return Key(platform::ExtendedKey(scan_code)); }
  ScriptedKeyboard& Type(std::string_view text) {
    for (char c : text) Key(platform::KeyForCharacter(static_cast<std::uint8_t>(c)));
    return *this;
  }
  ScriptedKeyboard& Enter() { return Type("\r"); }
  ScriptedKeyboard& Esc() { return Type("\x1b"); }
  ScriptedKeyboard& Repeat(int times, std::uint8_t scan_code) {
    for (int i = 0; i < times; ++i) Extended(scan_code);
    return *this;
  }

  // The screen at each key read, in order.
  const std::vector<Seen>& seen() const { return seen_; }
  const Seen& LastSeen() const { return seen_.back(); }
  std::size_t Left() const { return keys_.size(); }

  bool InputEnded() const override { return keys_.empty(); }

 protected:
  bool KeyReady() override { return !keys_.empty(); }
  platform::BiosKey NextKey() override {
    if (keys_.empty()) return platform::BiosKey{27, platform::scan::kEsc};
    seen_.push_back({screen_.Save(), screen_.CursorColumn(), screen_.CursorRow(), screen_.CursorVisible()});
    const platform::BiosKey key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  const platform::TextScreen& screen_;
  std::deque<platform::BiosKey> keys_;
  std::vector<Seen> seen_;
};

// A screen, a scripted keyboard and the toolkit on them.
struct ToolkitRig {
  explicit ToolkitRig(std::string help_file = std::string(kHelpFileName))
      : ui(screen, keys, {}, std::move(help_file)) {}

  platform::TextScreen screen;
  ScriptedKeyboard keys{screen};
  ScreenToolkit ui;
};

}  // namespace kelvcfg::testing
