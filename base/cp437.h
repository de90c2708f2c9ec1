// Code page 437, the PC's character set, and its Unicode forms.
//
// Text memory shows every byte as a glyph, so the table gives a picture for
// all 256 values: 00h is blank, 01h to 1Fh are the PC symbols (smileys, card
// suits, arrows), 7Fh is the house, and 80h to FFh the accented letters, box
// drawing, blocks and mathematical signs. The renderer draws cells with it;
// the keyboards turn typed Unicode characters back into CP437 bytes; a
// caller on a UTF-8 terminal is sent the glyphs of the upper half; tests and
// the scripted caller show screens as readable text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvane {

// The Unicode character that shows byte b as the PC shows it on screen.
char32_t Cp437ToUnicode(std::uint8_t b);

// The CP437 byte whose glyph is cp. Bytes below 20h and 7Fh are never given
// back (their glyphs are left to the symbols' own meaning), nor is 00h; the
// blank is always 20h.
std::optional<std::uint8_t> UnicodeToCp437(char32_t cp);

// Appends the UTF-8 form of cp (surrogates and values past U+10FFFF become
// U+FFFD).
void AppendUtf8(char32_t cp, std::string& out);

// The UTF-8 form of the glyph of one cell's character byte.
std::string_view Cp437GlyphUtf8(std::uint8_t b);

// Every byte of text as its glyph, in UTF-8.
std::string Cp437ToUtf8(std::string_view text);

// A byte stream for a UTF-8 terminal: bytes below 80h as they are (control
// codes and escape sequences keep their meaning), the others as the UTF-8
// form of their glyph.
std::string Cp437StreamToUtf8(std::string_view bytes);

}  // namespace kelvane
