#include "base/cp437.h"

#include <iconv.h>

#include <clocale>
#include <cwchar>

#include <gtest/gtest.h>

#include "testsupport/system_cp437.h"

namespace kelvane {
namespace {

TEST(Cp437, GlyphsOfTheSymbolsBoxesAndLetters) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  for (const Case& c :
       {Case{0x00, U' '}, Case{0x01, U'☺'}, Case{0x02, U'☻'}, Case{0x03, U'♥'},     Case{0x07, U'•'}, Case{0x0A, U'◙'},
        Case{0x0D, U'♪'}, Case{0x1A, U'→'}, Case{0x1F, U'▼'}, Case{0x20, U' '},     Case{0x41, U'A'}, Case{0x7E, U'~'},
        Case{0x7F, U'⌂'}, Case{0x80, U'Ç'}, Case{0x82, U'é'}, Case{0x9E, U'₧'},     Case{0xB0, U'░'}, Case{0xB3, U'│'},
        Case{0xC4, U'─'}, Case{0xC9, U'╔'}, Case{0xCD, U'═'}, Case{0xDB, U'█'},     Case{0xDF, U'▀'}, Case{0xE1, U'ß'},
        Case{0xE6, U'µ'}, Case{0xFA, U'·'}, Case{0xFE, U'■'}, Case{0xFF, U'\u00A0'}}) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << std::hex << int{c.byte};
  }
}

// The printable half of the table agrees with the C library's own CP437
// converter, which is independent of ours.
TEST(Cp437, PrintableBytesMatchTheSystemConverter) {
  iconv_t converter = iconv_open("UTF-32LE", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter on this system";
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;  // the converter gives the control code DEL, the screen shows the house
    char in = static_cast<char>(b);
    unsigned char out[4] = {};
    char* in_ptr = &in;
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<std::size_t>(-1)) << b;
    const char32_t expected = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(b)), expected) << std::hex << b;
  }
  iconv_close(converter);
}

TEST(Cp437, UnicodeGoesBackToTheByteOfItsGlyph) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    const auto back = UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_FALSE(UnicodeToCp437(U'☺').has_value());  // glyph of a control code
  EXPECT_FALSE(UnicodeToCp437(U'⌂').has_value());
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
  EXPECT_EQ(UnicodeToCp437(U' '), std::optional<std::uint8_t>{0x20});
}

TEST(Cp437, Utf8OfOneToFourBytes) {
  struct Case {
    char32_t cp;
    const char* utf8;
  };
  for (const Case& c :
       {Case{U'A', "A"}, Case{U'é', "\xC3\xA9"}, Case{U'█', "\xE2\x96\x88"}, Case{U'\U0001F600', "\xF0\x9F\x98\x80"},
        Case{0xD800, "\xEF\xBF\xBD"}, Case{0x110000, "\xEF\xBF\xBD"}}) {
    std::string out;
    AppendUtf8(c.cp, out);
    EXPECT_EQ(out, c.utf8) << std::hex << static_cast<std::uint32_t>(c.cp);
  }
}

TEST(Cp437, TextAndCellsAsUtf8) {
  EXPECT_EQ(Cp437GlyphUtf8(0xFE), "\xE2\x96\xA0");
  EXPECT_EQ(Cp437GlyphUtf8(0x00), " ");
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB Hi\x01"), "╔═╗ Hi☺");
  EXPECT_EQ(Cp437ToUtf8(std::string_view("\0", 1)), " ");
}

// What a UTF-8 caller is sent agrees, for every one of the 256 codes, with
// the C library's CP437 converter: the ASCII half and the control codes as
// they are, the upper half as UTF-8.
TEST(Cp437, StreamForAUtf8TerminalMatchesTheSystemConverterForAllCodes) {
  for (int b = 0; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Cp437StreamToUtf8(byte), testsupport::SystemCp437ToUtf8(byte)) << std::hex << b;
  }
}

TEST(Cp437, StreamForAUtf8TerminalKeepsEscapeSequences) {
  EXPECT_EQ(Cp437StreamToUtf8("\x1b[1;33;44m\xC9\xCD\xBB\x1b[5;1HCaf\x82\r\n\xFF"),
            "\x1b[1;33;44m╔═╗\x1b[5;1HCafé\r\n\u00A0");
  EXPECT_EQ(Cp437StreamToUtf8(""), "");
}

// The renderer puts one glyph in each terminal column: none may be wide,
// combining or unprintable.
TEST(Cp437, EveryGlyphTakesOneColumn) {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int b = 0; b <= 0xFF; ++b) {
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(Cp437ToUnicode(static_cast<std::uint8_t>(b)))), 1) << std::hex << b;
  }
  std::setlocale(LC_CTYPE, previous.c_str());
}

}  // namespace
}  // namespace kelvane
