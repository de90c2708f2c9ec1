// WIDEVIEW's console font decoder from arbitrary bytes (the font file as it
// is once unpacked): PSF1 and PSF2 headers, glyphs and Unicode tables. A
// font that decodes without a table gives its first 256 glyphs as they
// stand; any font that fails says why.
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "wideview/psf_font.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> font(data, size);
  std::string error;
  const std::optional<wideview::GlyphTable> glyphs = wideview::DecodePsfFont(font, error);
  if (!glyphs) {
    Require(!error.empty());
    return 0;
  }
  // A PSF1 font without a table: glyph n is the 16 bytes at 4 + 16n.
  if (size >= 4 && data[0] == 0x36 && data[1] == 0x04 && (data[2] & 0x06) == 0) {
    for (std::size_t n = 0; n < glyphs->size(); ++n) {
      Require(std::memcmp((*glyphs)[n].data(), data + 4 + 16 * n, 16) == 0);
      for (std::size_t row = 16; row < (*glyphs)[n].size(); ++row) Require((*glyphs)[n][row] == 0);
    }
  }
  return 0;
}
