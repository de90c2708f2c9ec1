// Small pure functions on the door's strings.
//
// The door's strings are byte strings in code page 437 of at most 255
// characters, held in std::string. Every helper cuts its result at 255.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane {

inline constexpr std::size_t kMaxStringLength = 255;

// s cut to the 255 characters a door string can hold.
std::string CutString(std::string_view s);

// n in decimal, with a minus sign when negative.
std::string IntToStr(std::int32_t n);

// n in decimal, with "0" put in front until the text is width characters long.
std::string ZeroPad(std::uint16_t n, std::uint8_t width);

// The number s spells after leading blanks, with an optional sign; 0 when s
// is empty, not wholly a number or outside the 32-bit range.
std::int32_t StrToInt(std::string_view s);

// n copies of ch; empty for n <= 0.
std::string Replicate(std::int16_t n, char ch);

// s cut to width characters, or padded with blanks to width characters.
std::string PadRight(std::string_view s, std::uint8_t width);

// s with a to z changed to A to Z; every other byte unchanged.
std::string UpperStr(std::string_view s);

// s with a backslash appended unless its last non-blank character is one
// already (trailing blanks stay in place); the empty text becomes "\".
std::string AddBackslash(std::string_view s);

// c, or a blank when it is a control byte: below 32, or DEL (127). Text
// from files (a configuration, a language file, the board: file, area and
// group names, descriptions, viewed texts) is shown on two screens; a control
// byte would act on the caller's terminal alone (an ESC starts a sequence, a
// backspace moves the cursor, DEL is dropped) while the local screen shows a
// glyph, and the two screens would part.
constexpr char BlankControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 32 || byte == 127 ? ' ' : c;
}

// s with every control byte blanked (BlankControlByte), for text from files
// that is shown or logged.
std::string BlankControlBytes(std::string_view s);

// The upper-case form of one byte: only a to z change.
constexpr char UpCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace kelvane
