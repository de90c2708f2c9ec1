/*
 * Checks the name rules the wrappers share, mostly as tables of input and expected result:
 * splitting list files, reading command-line words, and turning entry names into unzip patterns or
 * local file names. One test writes a real list file to the test directory and removes it at its
 * end; the others work on strings alone. Names outside ASCII are given as raw bytes, because the
 * rules look at bytes and not at characters.
 */
#include "archivers/archiver_args.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "archivers/unzip_pattern.h"

namespace kelvane::archivers {
namespace {

// Only the CR right before an LF belongs to the line end. In "EVIL\rNAME\r\n" the first CR
// therefore stays inside the line and costs the whole name, instead of yielding EVIL and NAME.
TEST(ListFileNames, LinesEndWithCrLfOrLfAndNoNameHoldsAControlByte) {
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> names;
  };
  for (const Case& c : std::vector<Case>{
           {"the door's one line", "DOCS/ORDER.TXT\r\n", {"DOCS/ORDER.TXT"}},
           {"LF alone, no end", "A.TXT\nB.TXT", {"A.TXT", "B.TXT"}},
           {"empty lines skipped", "\r\n\r\nA.TXT\r\n\r\n", {"A.TXT"}},
           {"a lone CR inside a name drops it", "EVIL\rNAME\r\nGOOD\r\n", {"GOOD"}},
           {"a tab or ESC drops it", "A\tB\r\nC\x1b[2J\r\nD\r\n", {"D"}},
           {"blanks, quotes and shell characters stay", "a b $(id) `x` ;&|'\".txt\r\n", {"a b $(id) `x` ;&|'\".txt"}},
       }) {
    EXPECT_EQ(ListFileNames(c.contents), c.names) << c.name;
  }
}

TEST(ReadArchiverArgs, CommandSwitchesArchiveAndTheListFilesNames) {
  const std::string list = ::testing::TempDir() + "archiver_args_test.lst";
  // Both names have to come through unchanged, though one looks like a switch and the other climbs
  // a directory: the reader tests for control bytes alone. The stream is a temporary, so the file
  // is flushed and closed when this statement ends, before it is read.
  std::ofstream(list, std::ios::binary) << "-x\r\n../up.txt\r\n";

  // The lower-case "e" must come back as "E".
  const std::vector<std::string> arj{"e", "-y", "/srv/a.arj", "!" + list};
  const std::optional<ArchiverArgs> read = ReadArchiverArgs(arj, true, '!');
  ASSERT_TRUE(read);
  EXPECT_EQ(read->command, "E");
  EXPECT_EQ(read->switches, std::vector<std::string>{"-y"});
  EXPECT_EQ(read->archive, "/srv/a.arj");
  EXPECT_EQ(read->names, (std::vector<std::string>{"-x", "../up.txt"}));

  // PKUNZIP has no command letter; a word without the marker is a name.
  const std::vector<std::string> pkunzip{"-o", "/srv/a.zip", "@" + list, "README.TXT"};
  const std::optional<ArchiverArgs> zip = ReadArchiverArgs(pkunzip, false, '@');
  ASSERT_TRUE(zip);
  EXPECT_EQ(zip->archive, "/srv/a.zip");
  // Names keep the order of the words: the list file's two stand before README.TXT because its
  // word came first.
  EXPECT_EQ(zip->names, (std::vector<std::string>{"-x", "../up.txt", "README.TXT"}));

  // Once "E" and "-y" are taken, no word is left for the archive.
  EXPECT_FALSE(ReadArchiverArgs(std::vector<std::string>{"E", "-y"}, true, '@')) << "no archive";
  // One list file that cannot be read fails the whole call, so a wrapper does not go on with only
  // some of the names.
  EXPECT_FALSE(ReadArchiverArgs(std::vector<std::string>{"E", "a.rar", "@/no/such/list"}, true, '@'))
      << "an unreadable list file";
  std::remove(list.c_str());
}

// Only the first character of the path counts: in "/srv/-d.zip" the dash stands behind a directory
// and cannot start an option.
TEST(NotAnOption, OnlyAPathStartingWithADashChanges) {
  EXPECT_EQ(NotAnOption("-d.zip"), "./-d.zip");
  EXPECT_EQ(NotAnOption("/srv/-d.zip"), "/srv/-d.zip");
  EXPECT_EQ(NotAnOption("a.zip"), "a.zip");
}

TEST(EscapeUnzipPattern, EveryWildcardAndALeadingDashEscaped) {
  struct Case {
    std::string name, pattern;
  };
  // A dash is escaped at the front alone, and "]" stays as it is, since it closes nothing once its
  // "[" is escaped. A backslash is doubled, or it would escape the character behind it.
  for (const Case& c : std::vector<Case>{
           {"README.TXT", "README.TXT"},
           {"-d", "\\-d"},
           {"a-b", "a-b"},
           {"a*b?.[x]", "a\\*b\\?.\\[x]"},
           {"DOCS\\READ.ME", "DOCS\\\\READ.ME"},
       }) {
    EXPECT_EQ(EscapeUnzipPattern(c.name), c.pattern) << c.name;
  }
}

TEST(FileNamePart, BehindTheLastSeparatorAndOnlyAName) {
  struct Case {
    std::string name, part;
  };
  // Both "/" and "\" separate, and the last of either kind decides: "DOCS\SUB/" and a name is cut
  // at the "/". "../.." comes back empty because the part behind its slash is "..".
  for (const Case& c : std::vector<Case>{
           {"README.TXT", "README.TXT"},
           {"DOCS/ORDER.TXT", "ORDER.TXT"},
           {"DOCS\\SUB/\x8E\x99.TXT", "\x8E\x99.TXT"},
           {"DOCS/", ""},
           {"../..", ""},
           {"A/.", ""},
       }) {
    EXPECT_EQ(FileNamePart(c.name), c.part) << c.name;
  }
}

TEST(LooseUnzipPattern, EachByteFrom80hUpMatchesAnyOneCharacter) {
  struct Case {
    std::string name, pattern;
  };
  // The replacement goes byte by byte, so 8E 99 becomes two "?", while wildcards and a leading
  // dash of the name itself are still escaped.
  for (const Case& c : std::vector<Case>{
           {"CAF\x90.TXT", "CAF?.TXT"},
           {"DOCS/\x8E\x99.TXT", "DOCS/??.TXT"},
           {"-\x81*[", "\\-?\\*\\["},
       }) {
    EXPECT_TRUE(HoldsHighBytes(c.name)) << c.name;
    EXPECT_EQ(LooseUnzipPattern(c.name), c.pattern) << c.name;
  }
  EXPECT_FALSE(HoldsHighBytes("README.TXT"));
}

// unzip's listing of the loose pattern: a name is taken only where it
// stands for the one entry.
TEST(PickListedName, OnlyTheNameOfOneEntryAlone) {
  struct Case {
    const char* what;
    std::string listing, stored;
    std::optional<std::string> picked;
  };
  // A listed line equal to the stored name wins over its neighbours, but only when it is listed
  // once. Without such a line the listing must hold a single name: CAF\xC9.TXT beside CAFE.TXT
  // leaves no way to tell which one is meant.
  for (const Case& c : std::vector<Case>{
           {"converted, alone", "CAF\xC9.TXT\n", "CAF\x90.TXT", "CAF\xC9.TXT"},
           {"a neighbour fits too", "CAF\xC9.TXT\nCAFE.TXT\n", "CAF\x90.TXT", std::nullopt},
           {"unconverted beside a neighbour", "CAFEE.TXT\nCAF\xC3\x89.TXT\n", "CAF\xC3\x89.TXT", "CAF\xC3\x89.TXT"},
           {"two entries of that name", "CAF\xC9.TXT\nCAF\xC9.TXT\n", "CAF\xC9.TXT", std::nullopt},
           {"nothing listed", "", "CAF\x90.TXT", std::nullopt},
       }) {
    EXPECT_EQ(PickListedName(c.listing, c.stored), c.picked) << c.what;
  }
}

}  // namespace
}  // namespace kelvane::archivers
