#include "wideview/cp437.h"

#include <gtest/gtest.h>

namespace wideview {
namespace {

TEST(Cp437, MapsEveryByteToOneCharacterAndBack) {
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

}  // namespace
}  // namespace wideview
