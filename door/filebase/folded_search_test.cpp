#include "door/filebase/folded_search.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvane {
namespace {

bool Contains(std::string_view text, std::string_view keyword) {
  return ContainsFolded(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), keyword);
}

TEST(ContainsFolded, MatchesLettersInEitherCaseAndOtherBytesExactly) {
  struct Case {
    const char* text;
    const char* keyword;
    bool expected;
  };
  for (const Case& c :
       {Case{"Best door ever", "DOOR", true}, Case{"Best DoOr ever", "DOOR", true},
        Case{"Best door ever", "door", false},  // the keyword is upper case
        Case{"[x]", "{X}", false},              // only a to z fold: { is not [
        Case{"\x84rger", "\x8ERGER", false},    // nor do accented letters
        Case{"\x84rger", "\x84RGER", true}, Case{"abc", "", false}, Case{"ab", "ABC", false}, Case{"x", "X", true},
        Case{"no match here", "MATCHES", false}, Case{"tail at the very end: ZIP", "ZIP", true}}) {
    EXPECT_EQ(Contains(c.text, c.keyword), c.expected) << c.text << " / " << c.keyword;
  }
}

TEST(ContainsFolded, FindsTheKeywordAtEveryPositionOfLongTexts) {
  // Every start position and length around the 16-byte blocks, with the
  // match cut off by the text's end one byte short.
  for (std::size_t length = 2; length <= 70; ++length) {
    for (std::size_t at = 0; at + 3 <= length; ++at) {
      std::string text(length, '.');
      text.replace(at, 3, "uNz");
      EXPECT_TRUE(Contains(text, "UNZ")) << length << " at " << at;
      EXPECT_FALSE(Contains(std::string_view(text).substr(0, at + 2), "UNZ")) << length << " at " << at;
    }
  }
}

}  // namespace
}  // namespace kelvane
