// Code page 437, the PC's character set, against Unicode: for fonts that list
// their glyphs by Unicode and for the picture source, which is UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wideview {

char32_t Cp437ToUnicode(std::uint8_t byte);
// The byte that shows `code_point`, if code page 437 has it. Byte 00h is never
// the answer: it shows the same blank as the space.
std::optional<std::uint8_t> UnicodeToCp437(char32_t code_point);

// Decodes the UTF-8 character at `at` into `out` and moves `at` past it;
// false, leaving `at`, when the bytes there are not a whole character.
bool DecodeUtf8(std::string_view text, std::size_t& at, char32_t& out);

}  // namespace wideview
