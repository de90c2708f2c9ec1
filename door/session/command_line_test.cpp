/*
 * Checks the command-line readers with literal word lists, mostly as tables of words and the
 * values they must give. Each function is called on its own with a list made for the case, and no
 * state passes from one test to another. Failure messages carry a word or name of the row, since a
 * table runs as one test. Besides the plain switches, the rows hold the edges of the grammar:
 * words that share a first letter, missing or oversized numbers, empty words and words without a
 * prefix.
 */
#include "door/session/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvane {
namespace {

// The pointers cannot become strings themselves, so the braces pick the constructor from two
// iterators, which makes one string of each word.
std::vector<std::string> Words(std::initializer_list<const char*> words) {
  return {words.begin(), words.end()};
}

TEST(HasSwitch, MatchesWholeWordsWithAnyPrefixAndCase) {
  struct Case {
    std::vector<std::string> words;
    const char* name;
    bool expected;
  };
  // "/" matches the empty name because nothing is left once the prefix is removed. LIST without a
  // prefix matches nothing, although the letters agree.
  const Case cases[] = {
      {Words({"/list"}), "LIST", true},
      {Words({"-LIST"}), "list", true},
      {Words({"\\List"}), "LIST", true},
      {Words({"/LISTX"}), "LIST", false},
      {Words({"LIST"}), "LIST", false},
      {Words({"/C2", "/keyword"}), "KEYWORD", true},
      {Words({"/"}), "", true},
      {Words({}), "LIST", false},
      {Words({"/LIST", "/AREA"}), "AREA", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasSwitch(c.words, c.name), c.expected) << c.name;
  }
}

// Every row checks all the fields, so a word that sets a switch it should not is caught as well:
// /LIST must leave the port at 255 and local mode off.
TEST(ScanSessionSwitches, ReadsTheSwitchesByTheirFirstLetter) {
  struct Case {
    std::vector<std::string> words;
    std::uint16_t port;
    bool local;
    bool keep_port;
    std::uint16_t node;
  };
  // A port of 255 means that no C switch was taken. /C8 -c3 gives 2: the first sets 7, the second
  // overwrites it with 3 - 1.
  const Case cases[] = {
      {Words({"/C2", "/LIST"}), 1, false, false, 0},
      {Words({"/COMBI"}), 255, false, false, 0},  // too long for a port switch
      {Words({"/LIST"}), 255, false, false, 0},   // too long for the local switch
      {Words({"/L"}), 255, true, false, 0},
      {Words({"/LX"}), 255, true, false, 0},
      {Words({"/c"}), 65535, false, false, 0},  // C alone reads as 0
      {Words({"/C1"}), 0, false, false, 0},
      {Words({"/C8", "-c3"}), 2, false, false, 0},  // the later one wins
      {Words({"/M3"}), 255, false, false, 3},
      {Words({"/MX"}), 255, false, false, 0},
      {Words({"/*", "/C2"}), 1, false, true, 0},
      {Words({"/KEYWORD", "/NEWFILES"}), 255, false, false, 0},
      // An empty word (a BBS macro that expands to nothing) is passed over.
      {Words({"/LIST", "", "/C2"}), 1, false, false, 0},
      {Words({""}), 255, false, false, 0},
  };
  // The messages use the first word, so a row needs at least one, even if it is "".
  for (const Case& c : cases) {
    const SessionSwitches s = ScanSessionSwitches(c.words);
    EXPECT_EQ(s.com_port, c.port) << c.words.front();
    EXPECT_EQ(s.local_mode, c.local) << c.words.front();
    EXPECT_EQ(s.keep_port, c.keep_port) << c.words.front();
    EXPECT_EQ(s.node_number, c.node) << c.words.front();
    EXPECT_FALSE(s.bad_word.has_value()) << c.words.front();
  }
}

// The counts 5 and 2 include the program name, as argc does. An empty word is dropped in the
// middle as well as at the end.
TEST(CommandLineWords, LeavesEmptyWordsOut) {
  const char* const with_empty[] = {"kelvane", "/LIST", "", "/M1", ""};
  EXPECT_EQ(CommandLineWords(5, with_empty), Words({"/LIST", "/M1"}));
  const char* const only_empty[] = {"kelvane", ""};
  EXPECT_TRUE(CommandLineWords(2, only_empty).empty());
}

// Shows both sides of the stop: /M2 before the bad word has taken effect, /C3 after it has not.
TEST(ScanSessionSwitches, StopsAtTheFirstWordWithoutPrefix) {
  const SessionSwitches s = ScanSessionSwitches(Words({"/M2", "LIST", "/C3"}));
  ASSERT_TRUE(s.bad_word.has_value());
  EXPECT_EQ(*s.bad_word, "LIST");
  EXPECT_EQ(s.com_port, 255);  // the scan ended before /C3
  EXPECT_EQ(s.node_number, 2);
}

TEST(ScanSessionSwitches, ReadsTheHostSwitches) {
  // Handle 0 is a real descriptor and must not be confused with none; an empty optional does not
  // compare equal to 0, so this line tells them apart.
  EXPECT_EQ(ScanSessionSwitches(Words({"/H0"})).caller_handle, 0);
  EXPECT_EQ(ScanSessionSwitches(Words({"-h12", "/LIST"})).caller_handle, 12);
  // H without digits, or with something else after it, leaves the handle unset and is not reported
  // as a bad word.
  EXPECT_FALSE(ScanSessionSwitches(Words({"/H"})).caller_handle.has_value());
  EXPECT_FALSE(ScanSessionSwitches(Words({"/HX"})).caller_handle.has_value());
  EXPECT_TRUE(ScanSessionSwitches(Words({"/telnet"})).telnet);
  // The near misses, one letter too many or one too few, show that these words are compared whole
  // and not by their beginning.
  EXPECT_FALSE(ScanSessionSwitches(Words({"/TELNETX"})).telnet);
  EXPECT_TRUE(ScanSessionSwitches(Words({"/LIST", "-utf8"})).utf8);
  EXPECT_FALSE(ScanSessionSwitches(Words({"/UTF"})).utf8);
  EXPECT_FALSE(ScanSessionSwitches(Words({"/UTF8X"})).utf8);
  EXPECT_FALSE(ScanSessionSwitches(Words({"/LIST"})).utf8);
}

TEST(FindWatchRequest, TheWatchWordAndItsNodeNumber) {
  struct Case {
    std::vector<const char*> words;
    bool found;
    bool node_given;
    std::uint16_t node;
    bool valid;
  };
  // 65535 is the highest node and 65536 the first refused; the eleven nines would overflow 32 bits
  // if they were added up to the end. /WATCHX is found but not valid, whereas WATCH1 without a
  // prefix is not found at all. In the /M3 row the node comes from the WATCH word, not from the M
  // switch.
  const std::vector<Case> cases = {
      {{"/WATCH1"}, true, true, 1, true},
      {{"-watch12"}, true, true, 12, true},
      {{"/M3", "\\Watch65535"}, true, true, 65535, true},
      {{"/WATCH"}, true, false, 0, true},
      {{"/WATCH65536"}, true, true, 0, false},
      {{"/WATCH99999999999"}, true, true, 0, false},
      {{"/WATCHX"}, true, true, 0, false},
      {{"/WATCH1X"}, true, true, 0, false},
      {{"WATCH1"}, false, false, 0, true},
      {{"/M1", "/LIST"}, false, false, 0, true},
      {{}, false, false, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words(c.words.begin(), c.words.end());
    const std::optional<WatchRequest> request = FindWatchRequest(words);
    const std::string name = words.empty() ? "no word" : words.back();
    ASSERT_EQ(request.has_value(), c.found) << name;
    // With no request there is nothing more to compare, and the row's other columns are only
    // fillers.
    if (!request) continue;
    EXPECT_EQ(request->valid, c.valid) << name;
    // The node of a refused request carries no meaning, so it is left unchecked.
    if (!c.valid) continue;
    EXPECT_EQ(request->node_given, c.node_given) << name;
    EXPECT_EQ(request->node_number, c.node) << name;
  }
}

TEST(UsageLines, HoldTheThirteenLinesOfTheDoorFirst) {
  const auto lines = UsageLines();
  // An assertion, because the indexing below is not bounds-checked. It asks for at least 13 lines,
  // so lines may be added to the host switches without touching this test.
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[0], "Usage:");
  EXPECT_EQ(lines[1], "  KELVANE /[C#|M#|L|KEYWORD|LIST|NEWFILES|COMBI]");
  EXPECT_EQ(lines[2], "");
  // This line is indented by one space where its neighbours have two, and the test holds the text
  // to exactly that.
  EXPECT_EQ(lines[9], " NEWFILES Search for newfiles since a date");
  EXPECT_EQ(lines[12], "  AREA    Select area and list it");
}

}  // namespace
}  // namespace kelvane
