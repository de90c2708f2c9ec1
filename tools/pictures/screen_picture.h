// Pictures of the programs' text screens, as the PC's colour text mode
// shows them: 80×25 cells of 9×16 dots (720×400), drawn by wideview's
// emulated VGA with a console font, written as PNG files for the README.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "wideview/text_memory.h"
#include "wideview/vga_render.h"

namespace kelvane::pictures {

inline constexpr std::size_t kScreenBytes = 4000;

// The screen memory (a character and an attribute byte per cell, row after
// row) as text mode 3 shows it with `font`, without the cursor.
wideview::FrameBuffer DrawTextScreen(std::span<const std::uint8_t, kScreenBytes> memory,
                                     const wideview::GlyphTable& font);

// Draws the screen and writes it to `path`; false with the reason in `error`.
bool WriteScreenPicture(std::span<const std::uint8_t, kScreenBytes> memory, const wideview::GlyphTable& font,
                        const std::string& path, std::string& error);

}  // namespace kelvane::pictures
