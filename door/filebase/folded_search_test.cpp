#include "door/filebase/folded_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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
  // A long keyword besides, and near misses of it that differ in one byte.
  for (const std::string_view word : {std::string_view("uNz"), std::string_view("of tHe description #20")}) {
    std::string keyword(word);
    for (char& c : keyword) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    for (std::size_t length = word.size(); length <= 70; ++length) {
      for (std::size_t at = 0; at + word.size() <= length; ++at) {
        std::string text(length, '.');
        text.replace(at, word.size(), word);
        EXPECT_TRUE(Contains(text, keyword)) << length << " at " << at;
        EXPECT_FALSE(Contains(std::string_view(text).substr(0, at + word.size() - 1), keyword))
            << length << " at " << at;
        for (const std::size_t miss : {std::size_t{0}, word.size() / 2, word.size() - 1}) {
          std::string near = text;
          near[at + miss] = 'x';
          EXPECT_FALSE(Contains(near, keyword)) << length << " at " << at << " miss " << miss;
        }
      }
    }
  }
}

bool MayHold(std::string_view text, std::string_view keyword) {
  return MayHoldKeyword(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), keyword);
}

// What MayHoldKeyword must answer, the slow way.
bool MayHoldSlowly(std::string_view text, std::string_view keyword) {
  if (keyword.empty()) return false;
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (text[at] == '\n' && text[at - 1] != '\r' && text[at - 1] != '\n') return true;
  }
  return Contains(text, keyword);
}

TEST(MayHoldKeyword, AnOccurrenceOrAnLfInsideALine) {
  struct Case {
    const char* text;
    const char* keyword;
    bool expected;
  };
  for (const Case& c :
       {Case{"one\r\ntwo\r\n", "TWO", true}, Case{"one\r\ntwo\r\n", "THREE", false},
        Case{"\nstarts with LF\r\n\n", "X", false},  // LFs at line starts
        Case{"u\nnzip", "UNZIP", true},              // an LF inside a line may join
        Case{"ab", "", false}, Case{"ab", "abc", false}, Case{"a\nb", "ab", true}, Case{"Unzip", "unzip", false}}) {
    EXPECT_EQ(MayHold(c.text, c.keyword), c.expected) << c.text << " / " << c.keyword;
  }
}

// Every length and position around the 16- and 32-byte blocks, and random
// texts of the bytes that matter, against the slow answer.
void ExpectTheSlowAnswerEverywhere() {
  for (std::size_t length = 1; length <= 100; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string lines;
      while (lines.size() < length) lines += "ab.\r\n";
      lines.resize(length);
      std::string with_word = lines;
      with_word.replace(at, std::min<std::size_t>(3, length - at), std::string("uNz").substr(0, length - at));
      std::string with_lf = lines;
      with_lf[at] = '\n';
      if (at > 0) with_lf[at - 1] = 'x';
      for (const std::string& text : {lines, with_word, with_lf}) {
        for (const char* keyword : {"UNZ", "U", "AB", "AB.AB.AB.AB.AB.AB.AB"}) {
          EXPECT_EQ(MayHold(text, keyword), MayHoldSlowly(text, keyword)) << length << " at " << at << " " << keyword;
        }
      }
    }
  }
  std::mt19937 random(14);
  const std::string alphabet = "uUnNzZ.\r\n";
  for (int round = 0; round < 2000; ++round) {
    std::string text(random() % 120, '.');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (const char* keyword : {"UNZ", "UN", "Z", "UNZ.UNZ.UNZ.UNZ.UNZ."}) {
      EXPECT_EQ(MayHold(text, keyword), MayHoldSlowly(text, keyword)) << text << " / " << keyword;
    }
  }
}

TEST(MayHoldKeyword, EachBlockLoopAgreesWithTheSlowAnswer) {
  for (const BlockLoop loop : {BlockLoop::kWidest, BlockLoop::k16Bytes, BlockLoop::kByteByByte}) {
    UseBlockLoop(loop);
    ExpectTheSlowAnswerEverywhere();
  }
  UseBlockLoop(BlockLoop::kWidest);
}

}  // namespace
}  // namespace kelvane
