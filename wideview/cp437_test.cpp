/*
 * Checks the CP437 mapping by a round trip and fixed spot values, and the UTF-8 decoder by a table
 * of whole and broken characters.
 */
#include "wideview/cp437.h"

#include <gtest/gtest.h>

namespace wideview {
namespace {

TEST(Cp437, MapsEveryByteToOneCharacterAndBack) {
  // Starts at 1 because 00h has no way back: Unicode zero gives nothing, as the last check
  // expects.
  for (int byte = 1; byte < 256; ++byte) {
    const std::optional<std::uint8_t> back = UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    ASSERT_TRUE(back) << byte;
    EXPECT_EQ(*back, byte);
  }
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');
  EXPECT_EQ(Cp437ToUnicode(0xB0), U'\u2591');
  EXPECT_EQ(Cp437ToUnicode(0xC4), U'\u2500');
  EXPECT_EQ(Cp437ToUnicode(0xE1), U'\u00DF');
  EXPECT_EQ(UnicodeToCp437(U' '), 0x20);
  EXPECT_FALSE(UnicodeToCp437(U'\u20AC'));  // no euro sign on the PC
  EXPECT_FALSE(UnicodeToCp437(U'\0'));
}

TEST(DecodeUtf8, TakesWholeCharactersOnly) {
  struct Case {
    std::string_view text;
    bool ok;
    char32_t ch;
    std::size_t next;
  };
  // The failing cases are a character cut short, a wrong continuation byte, a lone continuation
  // byte and empty text; their next of 0 demands that at stays put.
  for (const Case& c :
       {Case{"A", true, U'A', 1}, Case{"\u00E9x", true, U'\u00E9', 2}, Case{"\u2588", true, U'\u2588', 3},
        Case{"\U0001F600", true, U'\U0001F600', 4}, Case{"\xE2\x96", false, 0, 0}, Case{"\xE2\x41\x41", false, 0, 0},
        Case{"\x80", false, 0, 0}, Case{"", false, 0, 0}}) {
    std::size_t at = 0;
    char32_t ch = 0;
    EXPECT_EQ(DecodeUtf8(c.text, at, ch), c.ok) << c.text.size();
    if (c.ok) {
      EXPECT_EQ(ch, c.ch);
    }
    EXPECT_EQ(at, c.next);
  }
}

}  // namespace
}  // namespace wideview
