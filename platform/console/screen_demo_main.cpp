// kelvane_screen_demo: shows the local text screen on the terminal it runs
// in and the BIOS key of every key pressed, to try the renderer and the key
// decoder by hand on a real terminal.
//
//   build/tools/kelvane_screen_demo [terminal type]
//
// Top: the 256 CP437 glyphs and the 16 x 8 colours. Below: a small text
// window that echoes what is typed (Enter, Backspace and Ctrl-G show the
// teletype), and the character and scan code of the last key. F10 or Alt-X
// ends the demo.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "platform/text_screen.h"

namespace {

using platform::BiosKey;
using platform::TextScreen;

constexpr std::uint8_t kFrameAttribute = 0x1F;

void DrawGlyphs(TextScreen& screen) {
  screen.DirectWrite(2, 1, "CP437", 0x0E);
  for (int b = 0; b < 256; ++b) screen.PutCell(2 + (b % 32) * 2, 2 + b / 32, static_cast<std::uint8_t>(b), 0x07);
}

void DrawColours(TextScreen& screen) {
  screen.DirectWrite(2, 11, "Colours (foreground 0-15 across, background 0-7 down; blink on the right)", 0x0E);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      const auto attribute = static_cast<std::uint8_t>(bg * 16 + fg);
      char cell[4];
      std::snprintf(cell, sizeof cell, "%02X", attribute);
      screen.DirectWrite(2 + fg * 3, 12 + bg, cell, attribute);
    }
    screen.DirectWrite(52, 12 + bg, "blink", static_cast<std::uint8_t>(0x80 | bg * 16 | 0x0F));
  }
}

void ShowKey(TextScreen& screen, BiosKey key) {
  char text[81];
  std::snprintf(text, sizeof text, " Last key: character %3u (%02Xh), scan code %3u (%02Xh)", key.ch, key.ch, key.scan,
                key.scan);
  screen.DirectWrite(1, 21, std::string(text) + std::string(80 - std::string(text).size(), ' '), 0x0A);
}

}  // namespace

int main(int argc, char** argv) {
  TextScreen screen;
  DrawGlyphs(screen);
  DrawColours(screen);
  screen.DirectWrite(1, 25, " Type to echo in the window above.  F10 or Alt-X ends." + std::string(26, ' '), 0x70);
  screen.DirectWrite(1, 20, std::string(80, '\xC4'), kFrameAttribute);
  screen.SetWindow(1, 22, 80, 24);
  screen.SetAttribute(0x1E);
  screen.ClearWindow();

  platform::TerminalKeyboard keyboard(STDIN_FILENO);
  platform::TerminalRenderer renderer(screen);
  if (!renderer.Open(STDOUT_FILENO, argc > 1 ? argv[1] : "")) {
    std::fprintf(stderr, "kelvane_screen_demo: %s\n", renderer.Error().c_str());
    return 1;
  }
  for (;;) {
    renderer.Refresh();
    if (!keyboard.KeyWaiting()) {
      if (keyboard.InputEnded()) break;
      pollfd wait{STDIN_FILENO, POLLIN, 0};
      const auto escape = keyboard.TimeToEscapeTimeout();
      poll(&wait, 1, escape ? static_cast<int>(escape->count()) : 1000);
      continue;
    }
    const BiosKey key = keyboard.ReadBiosKey();
    ShowKey(screen, key);
    if (key == platform::ExtendedKey(platform::scan::kF10) || key == platform::ExtendedKey(platform::scan::kAltX)) {
      break;
    }
    if (key.Extended()) continue;
    if (key.ch == 13) {
      screen.Write("\r\n");
    } else if (key.ch == 8) {
      screen.Write("\b \b");
    } else {
      screen.Write(std::string(1, static_cast<char>(key.ch)));
    }
  }
  renderer.Close();
  keyboard.Close();
  return 0;
}
