// Console fonts in the PC Screen Font formats, turned into what the display's
// character generator holds.
//
// Debian's console fonts are PSF version 1 or 2 files, usually gzip-packed,
// some with a table that lists the Unicode characters each glyph shows. With
// such a table the glyph for each code page 437 byte is looked up by its
// character, so the font's own glyph order does not matter; without one the
// font must be in code page 437 order. The display needs 8×16 glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "wideview/text_memory.h"

namespace wideview {

// The font used unless WIDEVIEW_FONT names another: the VGA font of Debian's
// console-data package.
inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr const char* kFontVariable = "WIDEVIEW_FONT";

// The font file to load: `variable_value` (the value of WIDEVIEW_FONT, or
// null) when it is set and not empty, else the default.
std::string ConsoleFontPath(const char* variable_value);

// The glyphs of a PSF1 or PSF2 font held in `data`, or nothing with the reason
// in `error`.
std::optional<GlyphTable> DecodePsfFont(std::span<const std::uint8_t> data, std::string& error);

// Reads a font file, gzip-packed or not, and decodes it. The error names the
// file.
std::optional<GlyphTable> LoadConsoleFont(const std::string& path, std::string& error);

}  // namespace wideview
