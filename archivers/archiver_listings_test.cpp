/*
 * Checks the entry counts read out of archivers' listings, on text shaped like the output of arj,
 * 7zz and a bare name listing. ArjListing and kSevenZipHead supply the frame around the entries,
 * so a case varies only what it is about. Some cases use stored names that look like a listing's
 * own lines, which must not lower the count.
 */
#include "archivers/archiver_listings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvane::archivers {
namespace {

// arj 3.10's `arj l -y <archive> !<list>`, its table cut to the rows given.
std::string ArjListing(const std::vector<std::string>& rows, const std::string& closing) {
  // None of these heading lines starts with a blank, which the closing line must do to be read as
  // a count.
  std::string text =
      "ARJ32 v 3.10, Copyright (c) 1998-2004, ARJ Software Russia.\n\n"
      "Processing archive: t.arj\n"
      "Archive created: 2025-04-12 12:00:00, modified: 2025-04-12 12:00:00\n"
      "Filename       Original Compressed Ratio DateTime modified Attributes/GUA BPMGS\n"
      "------------ ---------- ---------- ----- ----------------- -------------- -----\n";
  // The row opens the line, so a row of "     1 files" gives a table line that itself reads as a
  // count of 1.
  for (const std::string& row : rows) text += row + "               8          8 1.000 25-04-12 12:00:00\n";
  // The closing line has to come last, because the reader keeps the last count it finds.
  text += "------------ ---------- ---------- -----\n" + closing + "\n";
  return text;
}

TEST(ArjListedCount, TheClosingLineCounts) {
  struct Case {
    std::string what, listing;
    std::optional<int> count;
  };
  // Zero and none differ: "0 file(s)" is a count, while a missing closing line gives none.
  // 99999999999 does not fit an int and gives none too, not a wrapped number. "Found     1
  // error(s)!" cannot replace the 0 above it, as it starts without a blank.
  for (const Case& c : std::vector<Case>{
           {"one", ArjListing({"DUQ.TXT"}, "     1 files          8          8 1.000 "), 1},
           {"two", ArjListing({"DUP.TXT", "DUP.TXT"}, "     2 files         16         16 1.000 "), 2},
           {"a name like a closing line above it", ArjListing({"     1 files", "DUP.TXT"}, "     2 files"), 2},
           {"none matched", "Processing archive: t.arj\n     0 file(s)\n\nFound     1 error(s)!\n", 0},
           {"CR LF", "x\r\n    12 files  1\r\n", 12},
           {"no closing line", "Processing archive: t.arj\nCan't read file or unexpected end of file\n", std::nullopt},
           {"not at the start", "DUP.TXT 1 files\n", std::nullopt},
           {"no count", "      files\n", std::nullopt},
           {"too large", "     99999999999 files\n", std::nullopt},
       }) {
    EXPECT_EQ(ArjListedCount(c.listing), c.count) << c.what;
  }
}

// 7-Zip 26's `7zz l -slt -spd -- <archive> <name>`, shortened.
constexpr std::string_view kSevenZipHead =
    "7-Zip (z) 26.02 (x64) : Copyright (c) 1999-2026 Igor Pavlov : 2026-06-25\n\n"
    "Listing archive: t.7z\n\n--\nPath = t.7z\nType = 7z\nPhysical Size = 204\n\n----------\n";

TEST(SevenZipListedCount, EachItemBehindTheArchivesPropertiesCounts) {
  const std::string item = "Path = DUP.TXT\nSize = 8\nAttributes = A -rw-r--r--\nCRC = 02F2572E\n\n";
  // The head has a "Path = t.7z" line of its own, but above the "----------" line, where paths are
  // not counted.
  EXPECT_EQ(SevenZipListedCount(std::string(kSevenZipHead)), 0) << "the archive itself is no entry";
  EXPECT_EQ(SevenZipListedCount(std::string(kSevenZipHead) + item), 1);
  EXPECT_EQ(SevenZipListedCount(std::string(kSevenZipHead) + item + item), 2);
  EXPECT_EQ(SevenZipListedCount(item + item), 0) << "no separator: not a listing";
  // A name holding a line break can only add an item.
  EXPECT_EQ(SevenZipListedCount(std::string(kSevenZipHead) + "Path = A\nPath = B\nSize = 1\n\n" + item), 3);
}

TEST(BareListedCount, EachNonEmptyLineIsAName) {
  EXPECT_EQ(BareListedCount(""), 0);
  EXPECT_EQ(BareListedCount("DUP.TXT\n"), 1);
  // The same file name in two directories is two entries; the empty line at the end is none.
  EXPECT_EQ(BareListedCount("DUP.TXT\r\nDOCS/DUP.TXT\r\n\n"), 2);
  EXPECT_EQ(BareListedCount("DUP.TXT"), 1) << "without a last line break";
}

}  // namespace
}  // namespace kelvane::archivers
