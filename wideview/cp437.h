// Code page 437, the PC's character set, against Unicode: for fonts that list
// their glyphs by Unicode and for the picture source, which is UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>

namespace wideview {

char32_t Cp437ToUnicode(std::uint8_t byte);
// The byte that shows `code_point`, if code page 437 has it. Byte 00h is never
// the answer: it shows the same blank as the space.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

}  // namespace wideview
