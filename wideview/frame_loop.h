// The viewer's scroll state and the once-per-frame step that moves it.
//
// `ScrollState` is the program-wide run-time state of the viewer: the frame
// counter, the scroll speed and position in pixels, the held arrow keys and
// the two latches set by the keys. `KeyboardHook` (keyboard_hook.h) only sets
// and clears whole flags; `AdvanceFrame` reads them once per display frame and
// computes the new speed and position. All arithmetic is 16-bit, as on the PC.
#pragma once

#include <cstdint>

namespace wideview {

// Columns the screen shows at once; the picture scrolls past this window.
inline constexpr std::uint16_t kScreenColumns = 80;
// Frames after which the picture starts moving by itself (ten seconds at 70 Hz).
inline constexpr std::uint16_t kAutoStartFrame = 700;
// Speed the automatic mode starts with, in pixels per frame.
inline constexpr std::int16_t kAutoSpeed = 3;
// Top speed of the arrow keys, in pixels per frame.
inline constexpr std::int16_t kTopSpeed = 20;

struct ScrollState {
  std::uint16_t FrameCount = 0;  // frames shown so far, wrapping
  std::int16_t ScrollSpeed = 0;  // pixels per frame, positive to the right
  std::int16_t ScrollPos = 0;    // picture pixel at the left screen edge, 0 to MaxScroll
  std::uint8_t LeftHeld = 0;
  std::uint8_t RightHeld = 0;
  std::uint8_t UserSteered = 0;  // set by the first Left, Right or Esc, never cleared
  std::uint8_t QuitRequested = 0;
  std::int16_t MaxScroll = 0;  // last valid ScrollPos, fixed at start
};

// The scroll range in pixels of a picture of `picture_width` columns: the
// last pixel that may stand at the left screen edge.
constexpr std::int16_t MaxScrollFor(std::uint16_t picture_width) {
  return static_cast<std::int16_t>((picture_width - kScreenColumns) * 8 - 1);
}

// One display frame: count it, start the automatic scroll when due, apply the
// held keys to the speed, then move by the speed, bouncing at both ends.
void AdvanceFrame(ScrollState& state);

// The character column and the pixel within it that the display starts with.
constexpr std::uint16_t StartColumn(std::int16_t scroll_pos) {
  return static_cast<std::uint16_t>(scroll_pos / 8);
}
constexpr std::uint8_t PanningPixel(std::int16_t scroll_pos) {
  return static_cast<std::uint8_t>(scroll_pos % 8);
}

}  // namespace wideview
