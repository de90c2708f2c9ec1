/*
 * Runs hand-built key events through AppendScanCodes, each into a fresh vector, and compares the
 * whole result, so an extra, missing or misordered byte fails.
 */
#include "wideview/window/sdl_scan_codes.h"

#include <gtest/gtest.h>

namespace wideview {
namespace {

// Zeroes the event first, so fields not set here hold no stray values; no SDL start-up is needed.
std::vector<std::uint8_t> Codes(Uint32 type, SDL_Scancode key, Uint8 repeat = 0) {
  SDL_KeyboardEvent event{};
  event.type = type;
  event.repeat = repeat;
  event.keysym.scancode = key;
  std::vector<std::uint8_t> codes;
  AppendScanCodes(event, codes);
  return codes;
}

TEST(AppendScanCodes, GivesThePcKeyboardsBytes) {
  struct Case {
    Uint32 type;
    SDL_Scancode key;
    std::vector<std::uint8_t> expected;
  };
  // LEFT and KP_4 must differ by the prefix alone. F1 has no table row, so its vector stays empty.
  const Case cases[] = {
      {SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, {0x01}},      {SDL_KEYUP, SDL_SCANCODE_ESCAPE, {0x81}},
      {SDL_KEYDOWN, SDL_SCANCODE_LEFT, {0xE0, 0x4B}},  {SDL_KEYUP, SDL_SCANCODE_LEFT, {0xE0, 0xCB}},
      {SDL_KEYDOWN, SDL_SCANCODE_RIGHT, {0xE0, 0x4D}}, {SDL_KEYUP, SDL_SCANCODE_RIGHT, {0xE0, 0xCD}},
      {SDL_KEYDOWN, SDL_SCANCODE_KP_4, {0x4B}},        {SDL_KEYUP, SDL_SCANCODE_KP_4, {0xCB}},
      {SDL_KEYDOWN, SDL_SCANCODE_KP_6, {0x4D}},        {SDL_KEYUP, SDL_SCANCODE_KP_6, {0xCD}},
      {SDL_KEYDOWN, SDL_SCANCODE_UP, {0xE0, 0x48}},    {SDL_KEYDOWN, SDL_SCANCODE_F1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Codes(c.type, c.key), c.expected)
        << SDL_GetScancodeName(c.key) << (c.type == SDL_KEYUP ? " up" : " down");
  }
  // A held key arrives as another SDL_KEYDOWN with repeat set, and must send prefix and make code
  // again.
  EXPECT_EQ(Codes(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, 1), (std::vector<std::uint8_t>{0xE0, 0x4D})) << "typematic repeat";
}

}  // namespace
}  // namespace wideview
