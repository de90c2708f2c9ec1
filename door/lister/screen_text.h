// Text from the board's files on the two screens.
//
// File names, area names and description lines come from files the BBS and
// its uploaders wrote. A control byte among them would act on the caller's
// terminal (an ESC starts a sequence, a backspace moves the cursor) while
// the local screen shows a glyph or moves its own cursor differently, and
// the two screens would part. Such bytes are shown as blanks.
#pragma once

#include <string>
#include <string_view>

namespace kelvane {

// s with every byte below 32 replaced by a blank.
std::string ShownText(std::string_view s);

constexpr char ShownByte(char c) {
  return static_cast<unsigned char>(c) < 32 ? ' ' : c;
}

}  // namespace kelvane
