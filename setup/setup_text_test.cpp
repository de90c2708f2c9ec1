/*
 * Checks cutting and filling at the edges, among them an empty text at width 0 and 255, the
 * largest width the parameter's byte can hold.
 */
#include "setup/setup_text.h"

#include <gtest/gtest.h>

namespace kelvcfg {
namespace {

TEST(PadRight, FillsWithTheGivenCharacterOrCuts) {
  EXPECT_EQ(PadRight("ABC", 5, ' '), "ABC  ");
  EXPECT_EQ(PadRight("ABC", 6, '.'), "ABC...");
  EXPECT_EQ(PadRight("ABCDEF", 3, ' '), "ABC");
  EXPECT_EQ(PadRight("", 0, '-'), "");
  EXPECT_EQ(PadRight("x", 255, ' ').size(), 255u);
}

TEST(IntToStr, GivesAtLeastTheWidthWithBlanksInFront) {
  EXPECT_EQ(IntToStr(3), "3");
  EXPECT_EQ(IntToStr(42, 5), "   42");
  EXPECT_EQ(IntToStr(-7, 3), " -7");
  EXPECT_EQ(IntToStr(123456, 2), "123456");
}

}  // namespace
}  // namespace kelvcfg
