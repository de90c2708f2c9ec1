// The setup program's key codes and key sets.
//
// WaitKey folds every key into one byte: an ordinary key gives its character,
// upper-cased; an extended key gives its scan code (Shift+F1 given as 255).
// The two kinds share the code space, so the letters H, P, K and M and ";"
// give the codes of Up, Down, Left, Right and F1 as well. The field editor
// reports the keys that move between fields with small codes of its own.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace kelvcfg {

namespace key {
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kSpace = 32;
// Scan codes, as WaitKey leaves them in LastKey.
inline constexpr std::uint8_t kF1 = 59;
inline constexpr std::uint8_t kF2 = 60;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kShiftF1Scan = 84;
inline constexpr std::uint8_t kShiftF2Scan = 85;
// Shift+F1: WaitKey returns on it whatever set it waits for.
inline constexpr std::uint8_t kShiftF1 = 255;
// What EditField leaves in LastKey for the keys that end an edit besides
// Enter and Esc. Ctrl+A to Ctrl+D, typed, give the first four as well.
inline constexpr std::uint8_t kFieldDown = 1;
inline constexpr std::uint8_t kFieldUp = 2;
inline constexpr std::uint8_t kFieldF1 = 3;
inline constexpr std::uint8_t kFieldF2 = 4;
inline constexpr std::uint8_t kFieldShiftF2 = 254;
inline constexpr std::uint8_t kFieldShiftF1 = 255;
}  // namespace key

// A set of key codes, one bit per code.
using KeySet = std::bitset<256>;

inline KeySet Keys(std::initializer_list<std::uint8_t> codes) {
  KeySet set;
  for (std::uint8_t code : codes) set.set(code);
  return set;
}

}  // namespace kelvcfg
