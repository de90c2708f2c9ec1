/*
 * Turns text memory, glyph bits and one set of latched register values into RGB pixels. The frame
 * is first filled with the border colour, which is all a blanked display needs; otherwise each
 * scan line is composed in a scratch buffer and its visible part copied over the fill. Nothing is
 * kept between calls except what the caller holds in the frame.
 */
#include "wideview/vga_render.h"

#include <algorithm>
#include <array>

namespace wideview {
namespace {

constexpr int kMaxDots = 9;
constexpr int kMaxShift = 8;

bool IsLineGraphicsCharacter(std::uint8_t ch) {
  return ch >= 0xC0 && ch <= 0xDF;
}

}  // namespace

std::uint32_t ColourRgb(std::uint8_t colour) {
  // Bits 2, 1, 0 are the strong red, green and blue; bits 5, 4, 3 the weak.
  const auto level = [colour](int strong, int weak) {
    // Colour 14h has bits 4 and 2 set: AAh of red and 55h of green, so AA5500h.
    return static_cast<std::uint32_t>(((colour >> strong) & 1) * 0xAA + ((colour >> weak) & 1) * 0x55);
  };
  return level(2, 5) << 16 | level(1, 4) << 8 | level(0, 3);
}

void RenderFrame(const LatchedFrame& latched, const TextMemory& memory, const GlyphTable& glyphs, FrameBuffer& frame) {
  const int dots = latched.dots_per_character;
  frame.width = latched.columns * dots;
  frame.height = latched.lines;
  frame.pixels.assign(static_cast<std::size_t>(frame.width) * frame.height, ColourRgb(latched.overscan_colour));
  // A cell height of zero must stop here, because the rows are found by dividing by it.
  if (latched.blanked || latched.cell_height == 0) return;

  std::array<std::uint32_t, 16> colours{};
  for (int i = 0; i < 16; ++i) colours[i] = ColourRgb(latched.palette[i]);

  const int shift = std::min<int>(latched.panning_shift, kMaxShift);
  // Sized for the widest cell and largest shift, so the copy below stays inside: 80 columns of
  // nine dots give 737 entries, of which at most 728 are reached.
  std::vector<std::uint32_t> scratch(static_cast<std::size_t>(latched.columns + 1) * kMaxDots + kMaxShift);

  for (int line = 0; line < frame.height; ++line) {
    const int row = line / latched.cell_height;
    const int glyph_line = line % latched.cell_height;
    // The cast wraps positions at 16 bits.
    const auto row_start = static_cast<std::uint16_t>(latched.start_address + row * latched.row_pitch);

    for (int column = 0; column <= latched.columns; ++column) {
      const auto address = static_cast<std::uint16_t>(row_start + column);
      const std::size_t offset = CellOffset(address);
      const std::uint8_t ch = memory[offset];
      const std::uint8_t attribute = memory[offset + 1];

      std::uint8_t foreground = attribute & 0x0F;
      const std::uint8_t background = latched.blink_enabled ? (attribute >> 4) & 0x07 : attribute >> 4;
      if (latched.blink_enabled && (attribute & 0x80) && !latched.blink_visible) foreground = background;

      unsigned bits = glyph_line < static_cast<int>(kGlyphRowsStored) ? glyphs[ch][glyph_line] : 0;
      bits <<= 1;  // ninth dot in bit 0
      // The eighth dot is now in bit 1 and is copied to bit 0. Eight-dot cells stop at bit 1 and
      // never show it.
      if (dots == 9 && latched.line_graphics && IsLineGraphicsCharacter(ch)) bits |= (bits >> 1) & 1;
      const bool cursor_here = latched.cursor_visible && address == latched.cursor_location &&
                               glyph_line >= latched.cursor_start_line && glyph_line <= latched.cursor_end_line;
      if (cursor_here) bits = 0x1FF;

      std::uint32_t* out = &scratch[static_cast<std::size_t>(column) * dots];
      for (int dot = 0; dot < dots; ++dot) {
        out[dot] = ((bits >> (8 - dot)) & 1) ? colours[foreground] : colours[background];
      }
    }
    std::copy_n(scratch.begin() + shift, frame.width,
                frame.pixels.begin() + static_cast<std::ptrdiff_t>(line) * frame.width);
  }
}

}  // namespace wideview
