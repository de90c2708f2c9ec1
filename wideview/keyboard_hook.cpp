/*
 * Looks a scan code up in a table of flag effects and applies the matching row to the ScrollState;
 * a code without a row changes nothing. No memory is kept between calls, so an E0h prefix drops
 * out and the byte after it acts alone.
 */
#include "wideview/keyboard_hook.h"

#include <array>

namespace wideview {
namespace {

// What one scan code does to each flag: set it to 0 or 1, or leave it.
enum class Flag : std::int8_t { kKeep = -1, kClear = 0, kSet = 1 };

struct KeyEffect {
  std::uint8_t scan_code;
  Flag quit;
  Flag left;
  Flag right;
  Flag steered;
};

// Pressing one arrow clears the other, so no row leaves both held. Releases keep UserSteered as it
// is.
constexpr std::array<KeyEffect, 5> kKeyEffects{{
    {kScanEsc, Flag::kSet, Flag::kKeep, Flag::kKeep, Flag::kSet},
    {kScanLeft, Flag::kKeep, Flag::kSet, Flag::kClear, Flag::kSet},
    {kScanLeft | kScanBreak, Flag::kKeep, Flag::kClear, Flag::kKeep, Flag::kKeep},
    {kScanRight, Flag::kKeep, Flag::kClear, Flag::kSet, Flag::kSet},
    {kScanRight | kScanBreak, Flag::kKeep, Flag::kKeep, Flag::kClear, Flag::kKeep},
}};

void Apply(Flag flag, std::uint8_t& target) {
  if (flag != Flag::kKeep) target = static_cast<std::uint8_t>(flag);
}

}  // namespace

void KeyboardHook(ScrollState& state, std::uint8_t scan_code) {
  for (const KeyEffect& effect : kKeyEffects) {
    if (effect.scan_code != scan_code) continue;
    Apply(effect.quit, state.QuitRequested);
    Apply(effect.left, state.LeftHeld);
    Apply(effect.right, state.RightHeld);
    Apply(effect.steered, state.UserSteered);
    return;
  }
}

}  // namespace wideview
