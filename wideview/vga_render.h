// The display scan: one frame of text mode drawn from text memory and the
// character generator, with the register values latched for that frame.
//
// For each scan line the renderer finds the character row and the glyph line
// in it, draws one cell more than the visible columns into a scratch line
// from the row's first character position, and copies the visible pixels out
// from the panning shift onward, so panning moves the picture to the left.
#pragma once

#include <cstdint>
#include <vector>

#include "wideview/text_memory.h"

namespace wideview {

// Pixels of one frame, top row first, each 0x00RRGGBB.
struct FrameBuffer {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// What the display scans one frame with, taken from the registers at the
// vertical retrace before it.
struct LatchedFrame {
  bool blanked = false;  // palette disabled, sequencer in reset or screen off
  std::uint16_t start_address = 0;
  std::uint16_t row_pitch = 80;  // character positions from row to row
  std::uint16_t columns = 80;
  std::uint16_t lines = 400;
  std::uint8_t cell_height = 16;
  std::uint8_t dots_per_character = 9;
  std::uint8_t panning_shift = 0;
  bool line_graphics = true;
  bool blink_enabled = true;
  bool blink_visible = true;   // blinking characters are in their shown half
  bool cursor_visible = true;  // cursor enabled and in its shown half
  std::uint16_t cursor_location = 0;
  std::uint8_t cursor_start_line = 13;
  std::uint8_t cursor_end_line = 14;
  std::uint8_t overscan_colour = 0;
  std::uint8_t palette[16] = {};  // attribute colour to 6-bit colour
  double refresh_hz = 70.0;

  friend bool operator==(const LatchedFrame&, const LatchedFrame&) = default;
};

// The 24-bit colour of a 6-bit colour as the display's colour table holds it
// after a mode set: two bits of each of red, green and blue.
std::uint32_t ColourRgb(std::uint8_t colour);

// Draws one frame into `frame`, resizing it to the latched columns × dots by
// lines.
void RenderFrame(const LatchedFrame& latched, const TextMemory& memory, const GlyphTable& glyphs, FrameBuffer& frame);

}  // namespace wideview
