/*
 * Converts entry names between UTF-8, CP437 and UTF-16LE, and shortens UTF-8 names at a character
 * boundary. The functions work from their arguments alone and keep no state between calls. Only
 * the CP437 conversion can refuse its input.
 */
#include "door/archive/entry_names.h"

#include <algorithm>

#include "base/cp437.h"
#include "base/utf8_decoder.h"

namespace kelvane {

std::optional<std::string> Utf8NameToCp437(std::string_view utf8) {
  std::string cp437;
  Utf8Decoder decoder;
  for (const char c : utf8) {
    const Utf8Decoder::Step step = decoder.Feed(static_cast<std::uint8_t>(c));
    if (step == Utf8Decoder::Step::kMore) continue;
    if (step != Utf8Decoder::Step::kCharacter) return std::nullopt;
    const char32_t character = decoder.character();
    if (character < 0x80) {
      cp437 += static_cast<char>(character);
    } else {
      cp437 += static_cast<char>(UnicodeToCp437(character).value_or('?'));
    }
  }
  // A sequence the text ends inside is no character either.
  if (decoder.Feed(' ') != Utf8Decoder::Step::kCharacter) return std::nullopt;
  return cp437;
}

bool HoldsHighBytes(std::string_view bytes) {
  // Where char is signed, byte E9h is negative and would fail the comparison without the cast.
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes) {
  std::string utf8;
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) { return static_cast<char32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)); };
  for (std::size_t i = 0; i < units; ++i) {
    char32_t character = unit(i);
    if (character >= 0xD800 && character <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // Each half carries ten bits: D83Dh, DE00h gives 10000h + (3Dh << 10) + 200h = 1F600h.
      character = 0x10000 + ((character - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    }
    // AppendUtf8 turns a lone surrogate into U+FFFD.
    AppendUtf8(character, utf8);
  }
  return utf8;
}

std::string_view CutUtf8(std::string_view utf8, std::size_t limit) {
  if (utf8.size() <= limit) return utf8;
  // utf8[end] is the first byte dropped: 61h C3h A9h with limit 2 steps back from A9h to C3h and
  // keeps only 61h.
  std::size_t end = limit;
  // Back over continuation bytes to the start of the character cut.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

}  // namespace kelvane
