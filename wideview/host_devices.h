// What the emulated PC needs from the host: a screen to show each frame on,
// a clock that paces the frames, the keyboard's scan codes and a console for
// text output. The SDL window and the real clock implement these in the
// program; the tests put fakes in their place.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "wideview/vga_render.h"

namespace wideview {

class Monitor {
 public:
  virtual ~Monitor() = default;
  // Shows one frame the adapter has just scanned. `changed` is false when
  // it is the frame shown last, pixel for pixel: there is nothing to draw.
  virtual void ShowFrame(const FrameBuffer& frame, bool changed) = 0;
};

class FrameClock {
 public:
  virtual ~FrameClock() = default;
  // Returns at the next frame boundary of a display refreshing `refresh_hz`
  // times a second.
  virtual void WaitForFrame(double refresh_hz) = 0;
};

class ScanCodeSource {
 public:
  virtual ~ScanCodeSource() = default;
  // Appends the bytes the keyboard sent since the last call, in order.
  virtual void TakeScanCodes(std::vector<std::uint8_t>& codes) = 0;
};

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view bytes) = 0;
};

}  // namespace wideview
