// The setup program's own text helpers, where they differ from the door's
// (base/text_helpers.h): PadRight takes the fill character and
// IntToStr a minimum width. Replicate, UpperStr and AddBackslash are the
// door's, used as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvcfg {

// s cut to its first width characters, or filled up to width with `fill`.
std::string PadRight(std::string_view s, std::uint8_t width, char fill);

// n in decimal with a minus sign when negative, blanks put in front until
// the text is at least width characters long.
std::string IntToStr(std::int32_t n, std::uint8_t width = 0);

}  // namespace kelvcfg
