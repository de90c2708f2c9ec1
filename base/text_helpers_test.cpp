/*
 * Checks the string helpers against tables of inputs and expected results, chosen mostly at the
 * edges: empty text, the ends of the 32-bit range, and results that would pass 255 characters.
 */
#include "base/text_helpers.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

TEST(ZeroPad, PadsToWidthAndKeepsLongerNumbersWhole) {
  struct Case {
    std::uint16_t n;
    std::uint8_t width;
    const char* expected;
  };
  for (const Case& c : {Case{7, 2, "07"}, Case{1996, 2, "1996"}, Case{0, 4, "0000"}, Case{65535, 0, "65535"}}) {
    EXPECT_EQ(ZeroPad(c.n, c.width), c.expected) << c.n << " width " << int{c.width};
  }
}

TEST(StrToInt, AcceptsOnlyAWholeNumber) {
  struct Case {
    const char* text;
    std::int32_t expected;
  };
  // Blanks are skipped only in front, so "12 " gives 0. The smallest value is written as a
  // subtraction because C++ reads -2147483648 as a minus applied to a number too large for a
  // 32-bit int.
  for (const Case& c : {Case{"  12", 12}, Case{"12 ", 0}, Case{"-3", -3}, Case{"+7", 7}, Case{"", 0}, Case{"-", 0},
                        Case{"12a", 0}, Case{"2147483647", 2147483647}, Case{"-2147483648", -2147483647 - 1},
                        Case{"2147483648", 0}, Case{"99999999999999999999", 0}, Case{"0042", 42}}) {
    EXPECT_EQ(StrToInt(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(IntToStr, WritesSignedDecimal) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
}

TEST(Replicate, GivesEmptyForZeroOrLessAndCutsAt255) {
  EXPECT_EQ(Replicate(3, '-'), "---");
  EXPECT_EQ(Replicate(0, '-'), "");
  EXPECT_EQ(Replicate(-5, '-'), "");
  EXPECT_EQ(Replicate(300, 'x').size(), 255u);
}

TEST(PadRight, CutsOrPads) {
  EXPECT_EQ(PadRight("ABC", 5), "ABC  ");
  EXPECT_EQ(PadRight("ABCDEF", 3), "ABC");
  EXPECT_EQ(PadRight("", 0), "");
}

TEST(UpperStr, ChangesOnlyAsciiLetters) {
  EXPECT_EQ(UpperStr("fdb1.hdr"), "FDB1.HDR");
  // 0x81 and 0x84 are accented letters in code page 437: they stay as they are.
  EXPECT_EQ(UpperStr("\x81\x84z{"), "\x81\x84Z{");
}

TEST(AddBackslash, AppendsOnlyWhenTheLastNonBlankIsNotABackslash) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // Text of blanks alone has no last non-blank character, so it is treated like the empty text and
  // gets its backslash behind the blanks.
  for (const Case& c : {Case{"C:\\RA", "C:\\RA\\"}, Case{"C:\\RA\\", "C:\\RA\\"}, Case{"C:\\RA\\ ", "C:\\RA\\ "},
                        Case{"", "\\"}, Case{"   ", "   \\"}, Case{"C:\\RA  ", "C:\\RA  \\"}}) {
    EXPECT_EQ(AddBackslash(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(BlankControlBytes, BlanksBytesBelow32AndDelOnly) {
  std::string all;
  std::string expected;
  // The counter is an int because an 8-bit one could never reach 256. Where char is signed, the
  // bytes from 128 up are negative, and would be blanked too if they were compared with 32 without
  // the cast to unsigned.
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
    expected.push_back(b < 32 || b == 127 ? ' ' : static_cast<char>(b));
  }
  EXPECT_EQ(BlankControlBytes(all), expected);
}

TEST(TextHelpers, CutEveryResultAt255) {
  const std::string long_text(300, 'a');
  EXPECT_EQ(UpperStr(long_text).size(), 255u);
  // The text is cut to 255, the backslash makes it 256, and the second cut brings it back to 255.
  EXPECT_EQ(AddBackslash(long_text).size(), 255u);
  EXPECT_EQ(PadRight(long_text, 255).size(), 255u);
}

}  // namespace
}  // namespace kelvane
