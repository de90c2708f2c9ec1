#include "wideview/keyboard_hook.h"

#include <gtest/gtest.h>

#include <vector>

namespace wideview {
namespace {

TEST(KeyboardHook, SetsAndClearsWholeFlagsAndIgnoresEverythingElse) {
  struct Case {
    std::vector<std::uint8_t> codes;
    std::uint8_t left, right, steered, quit;
  };
  const Case cases[] = {
      {{0x4B}, 1, 0, 1, 0},
      {{0x4D}, 0, 1, 1, 0},
      {{0x4D, 0x4B}, 1, 0, 1, 0},              // Left takes over from Right
      {{0x4B, 0x4D}, 0, 1, 1, 0},              // and the other way round
      {{0x4B, 0xCB}, 0, 0, 1, 0},              // released
      {{0x4D, 0xCD}, 0, 0, 1, 0},              //
      {{0xE0, 0x4D, 0xE0, 0xCD}, 0, 0, 1, 0},  // grey arrows send the same codes
      {{0x4B, 0xCD}, 1, 0, 1, 0},              // releasing the other key changes nothing
      {{0x01}, 0, 0, 1, 1},
      {{0x81, 0x48, 0x50, 0x1C, 0xE0, 0x39}, 0, 0, 0, 0},  // not ours
  };
  for (const Case& c : cases) {
    ScrollState s;
    for (std::uint8_t code : c.codes) KeyboardHook(s, code);
    EXPECT_EQ(s.LeftHeld, c.left) << "first code " << int{c.codes[0]};
    EXPECT_EQ(s.RightHeld, c.right) << "first code " << int{c.codes[0]};
    EXPECT_EQ(s.UserSteered, c.steered) << "first code " << int{c.codes[0]};
    EXPECT_EQ(s.QuitRequested, c.quit) << "first code " << int{c.codes[0]};
  }
}

}  // namespace
}  // namespace wideview
