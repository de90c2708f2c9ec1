// The viewer's keyboard handler: XT scan codes in, held-key flags out.
//
// It takes the place of the keyboard interrupt handler while the picture is
// shown. It sees every byte the keyboard sends, make and break codes alike,
// sets or clears whole flags of the `ScrollState` and passes nothing on, so
// no keystroke piles up anywhere while the picture is shown.
#pragma once

#include <cstdint>

#include "wideview/frame_loop.h"

namespace wideview {

// Scan codes of the keys the viewer reacts to (break code = make code + 80h).
inline constexpr std::uint8_t kScanEsc = 0x01;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanBreak = 0x80;
// Prefix byte of the separate (grey) cursor keys; their second byte is the
// same as the keypad key's.
inline constexpr std::uint8_t kScanExtended = 0xE0;

// Applies one scan code to the state. Every code but Esc pressed and Left or
// Right pressed or released is ignored, the E0h prefix included.
void KeyboardHook(ScrollState& state, std::uint8_t scan_code);

}  // namespace wideview
