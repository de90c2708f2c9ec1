/*
 * Looks one SDL key event up in a fixed table and appends its one or two bytes to the caller's
 * vector, keeping no state between calls.
 */
#include "wideview/window/sdl_scan_codes.h"

#include <array>

namespace wideview {
namespace {

constexpr std::uint8_t kExtendedPrefix = 0xE0;
constexpr std::uint8_t kBreakBit = 0x80;

struct KeyCode {
  SDL_Scancode key;
  std::uint8_t make;
  bool extended;
};

// Keypad and cursor keys share make codes, 4Dh for both KP_6 and RIGHT, so only the flag tells
// them apart.
constexpr std::array<KeyCode, 13> kKeyCodes{{
    {SDL_SCANCODE_ESCAPE, 0x01, false},
    {SDL_SCANCODE_RETURN, 0x1C, false},
    {SDL_SCANCODE_SPACE, 0x39, false},
    {SDL_SCANCODE_KP_8, 0x48, false},
    {SDL_SCANCODE_KP_4, 0x4B, false},
    {SDL_SCANCODE_KP_6, 0x4D, false},
    {SDL_SCANCODE_KP_2, 0x50, false},
    {SDL_SCANCODE_UP, 0x48, true},
    {SDL_SCANCODE_LEFT, 0x4B, true},
    {SDL_SCANCODE_RIGHT, 0x4D, true},
    {SDL_SCANCODE_DOWN, 0x50, true},
    {SDL_SCANCODE_HOME, 0x47, true},
    {SDL_SCANCODE_END, 0x4F, true},
}};

}  // namespace

void AppendScanCodes(const SDL_KeyboardEvent& event, std::vector<std::uint8_t>& codes) {
  for (const KeyCode& k : kKeyCodes) {
    if (k.key != event.keysym.scancode) continue;
    if (k.extended) codes.push_back(kExtendedPrefix);
    // Any type but SDL_KEYUP counts as a press. RIGHT released gives E0h, then 4Dh | 80h = CDh.
    codes.push_back(event.type == SDL_KEYUP ? static_cast<std::uint8_t>(k.make | kBreakBit) : k.make);
    return;
  }
}

}  // namespace wideview
