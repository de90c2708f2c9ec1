// Writes a frame as a PNG image: 8-bit RGB, one zlib stream, no filtering.
// Used for screenshots of the viewer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wideview/vga_render.h"

namespace wideview {

// The PNG file bytes of `frame`.
std::vector<std::uint8_t> EncodePng(const FrameBuffer& frame);

// Writes `frame` to `path`; false with the reason in `error` when it cannot.
bool WritePng(const FrameBuffer& frame, const std::string& path, std::string& error);

}  // namespace wideview
