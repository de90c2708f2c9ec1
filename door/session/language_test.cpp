/*
 * Parses small in-memory language files and checks the numbering and the texts that GetText gives
 * back. All cases but the last fill a fresh table through one helper. The last parses twice into
 * the same table, so that anything left of the first file would show.
 */
#include "door/session/language.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvane {
namespace {

LanguageTable Parsed(std::string_view contents) {
  LanguageTable table;
  table.Parse(contents);
  return table;
}

TEST(LanguageTable, CommentsAreSkippedWhereverTheyStand) {
  const LanguageTable table = Parsed("; header\r\nFirst\r\nSecond\r\n;x\r\nThird\r\n");
  ASSERT_EQ(table.count(), 3);
  EXPECT_EQ(table.GetText(1), "First");
  EXPECT_EQ(table.GetText(2), "Second");
  EXPECT_EQ(table.GetText(3), "Third");
}

TEST(LanguageTable, TextsAreCutAt70Characters) {
  // The ten characters past the limit are dropped, not made into a text of their own, so "next" is
  // number 2.
  const std::string line80(80, 'x');
  const LanguageTable table = Parsed(line80 + "\nnext\n");
  EXPECT_EQ(table.GetText(1), std::string(70, 'x'));
  EXPECT_EQ(table.GetText(2), "next");
}

TEST(LanguageTable, ReadingStopsAfter50Texts) {
  std::string contents;
  for (int i = 1; i <= 60; ++i) contents += "Text " + std::to_string(i) + "\r\n";
  const LanguageTable table = Parsed(contents);
  EXPECT_EQ(table.count(), 50);
  EXPECT_EQ(table.GetText(50), "Text 50");
  EXPECT_EQ(table.GetText(51), "");
}

// 50 texts of 70 characters are 3500 bytes, far past the 950 a complete file
// takes: every one of them is kept whole.
TEST(LanguageTable, FiftyFullLengthTextsAreAllKept) {
  std::string contents;
  // Neighbouring texts differ in their letter, so one read from a shifted position would show. The
  // last fills store positions 3431 to 3500.
  for (int i = 0; i < 50; ++i) contents += std::string(70, static_cast<char>('A' + i % 26)) + "\n";
  const LanguageTable table = Parsed(contents);
  ASSERT_EQ(table.count(), 50);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(table.GetText(i + 1), std::string(70, static_cast<char>('A' + i % 26)));
}

TEST(LanguageTable, NumbersOutsideTheTableGiveTheEmptyText) {
  const LanguageTable table = Parsed("one\ntwo\n");
  for (int n : {0, -1, 3, 50, 51, 1000}) EXPECT_EQ(table.GetText(n), "") << n;
}

TEST(LanguageTable, AnEmptyLineIsJudgedByTheLineBeforeIt) {
  const LanguageTable table = Parsed("\none\n\n;c\n\n\ntwo\n");
  // The first line (nothing before it) and the one after "one" are empty
  // texts; the two after the comment are skipped.
  ASSERT_EQ(table.count(), 4);
  EXPECT_EQ(table.GetText(1), "");
  EXPECT_EQ(table.GetText(2), "one");
  // Stored after "one" in positions 1 to 3, this text has first 4 and last 3, which GetText reads
  // as empty.
  EXPECT_EQ(table.GetText(3), "");
  EXPECT_EQ(table.GetText(4), "two");
}

TEST(LanguageTable, LineEndsAndCtrlZ) {
  // The literal is split because "\x1Ae" would be read as one hex escape. Ctrl-Z cuts the contents
  // there, so "e" is no text.
  const LanguageTable table = Parsed(
      "a\rb\r\nc\nd\x1A"
      "e\n");
  ASSERT_EQ(table.count(), 4);
  EXPECT_EQ(table.GetText(1), "a");
  EXPECT_EQ(table.GetText(2), "b");
  EXPECT_EQ(table.GetText(3), "c");
  EXPECT_EQ(table.GetText(4), "d");
}

TEST(LanguageTable, ALastLineWithoutLineEndCountsAndCp437BytesPass) {
  const LanguageTable table = Parsed("\xB0\xDB\xFE tip");
  ASSERT_EQ(table.count(), 1);
  EXPECT_EQ(table.GetText(1), "\xB0\xDB\xFE tip");
}

TEST(LanguageTable, ControlBytesInATextAreBlanks) {
  // ESC, tab, BEL and 0x7F each become one blank, so the text keeps its length of 11.
  const LanguageTable table = Parsed("\x1b[2J\tgone\x07\x7f\n; \x1b comment\nnext\n");
  ASSERT_EQ(table.count(), 2);
  EXPECT_EQ(table.GetText(1), " [2J gone  ");
  EXPECT_EQ(table.GetText(2), "next");
}

TEST(LanguageTable, ParsingAgainReplacesTheTexts) {
  LanguageTable table;
  table.Parse("a\nb\nc\n");
  table.Parse("z\n");
  EXPECT_EQ(table.count(), 1);
  EXPECT_EQ(table.GetText(1), "z");
  EXPECT_EQ(table.GetText(2), "");
}

}  // namespace
}  // namespace kelvane
