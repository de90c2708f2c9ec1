#include "archivers/lsar_index.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvane::archivers {
namespace {

// The shape of `lsar -ja`, shortened, with a nested object that also holds
// numbers and an escaped name.
constexpr std::string_view kListing = R"({
  "lsarFormatVersion": 2,
  "lsarContents": [
    {
      "XADSolidObject": [ { "Parts": [ { "CRC32": 1858179070, "Offset": 64 } ], "Version": 29 } ],
      "XADFileName": "testdir/test.txt",
      "XADIndex": 0,
      "XADIsDirectory": false
    },
    { "XADFileName": "testlink", "XADIndex": 1, "XADLinkDestination": "test.txt" },
    { "XADIndex": 2, "XADFileName": "Gr\u00fc\u00dfe \"x\".txt" },
    { "XADFileName": "README.TXT", "XADIndex": 3 }
  ],
  "lsarEncoding": "US-ASCII",
  "lsarProperties": { "XADVolumes": [ "/tmp/a.rar" ] }
})";

TEST(ParseLsarJson, NamesAndIndexesOfTheListedEntries) {
  const std::optional<std::vector<LsarEntry>> entries = ParseLsarJson(kListing);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_EQ((*entries)[0].name, "testdir/test.txt");
  EXPECT_EQ((*entries)[0].index, 0);
  EXPECT_EQ((*entries)[2].name,
            "Gr\xC3\xBC\xC3\x9F"
            "e \"x\".txt");
  EXPECT_EQ((*entries)[2].index, 2);
  EXPECT_EQ((*entries)[3].index, 3);
}

TEST(ParseLsarJson, SomethingElseIsNoListing) {
  EXPECT_FALSE(ParseLsarJson(""));
  EXPECT_FALSE(ParseLsarJson("lsar: could not open"));
  EXPECT_FALSE(ParseLsarJson(R"({"lsarContents": [ {"XADFileName": "a", )"));
  EXPECT_FALSE(ParseLsarJson(R"({"lsarFormatVersion": 2})")) << "no contents";
}

// Values nested deeper than any listing nests them end the reading instead
// of the reader's stack; a listing's own depth reads as before.
TEST(ParseLsarJson, NestingDeeperThanAListingsIsNoListing) {
  const auto nested = [](std::size_t depth) {
    return R"({"lsarContents": [ {"XADFileName": "a", "XADIndex": 0, "Deep": )" + std::string(depth, '[') +
           std::string(depth, ']') + "} ]}";
  };
  const std::optional<std::vector<LsarEntry>> shallow = ParseLsarJson(nested(30));
  ASSERT_TRUE(shallow);
  ASSERT_EQ(shallow->size(), 1u);
  EXPECT_EQ((*shallow)[0].index, 0);
  EXPECT_FALSE(ParseLsarJson(nested(200000)));
  EXPECT_FALSE(ParseLsarJson(std::string(200000, '[')));
  EXPECT_FALSE(ParseLsarJson(R"({"x": )" + std::string(200000, '{')));
}

// Entries as a listing gives them, by name and index.
std::vector<LsarEntry> Entries(const std::vector<std::pair<std::string, long>>& listed) {
  std::vector<LsarEntry> entries;
  for (const auto& [name, index] : listed) {
    LsarEntry& entry = entries.emplace_back();
    entry.name = name;
    entry.index = index;
  }
  return entries;
}

TEST(FindLsarIndex, StoredNamesWithBackslashesOrAnotherCaseFindTheirEntry) {
  const std::vector<LsarEntry> entries = *ParseLsarJson(kListing);
  EXPECT_EQ(FindLsarIndex(entries, "testdir/test.txt"), 0);
  EXPECT_EQ(FindLsarIndex(entries, "testdir\\test.txt"), 0);
  EXPECT_EQ(FindLsarIndex(entries, "readme.txt"), 3);
  EXPECT_EQ(FindLsarIndex(entries, "TESTLINK"), 1);
  EXPECT_EQ(FindLsarIndex(entries, "test.txt"), std::nullopt) << "a name is the whole path";
}

// A name that stands for two listed entries picks neither: unar would
// bring out one the door did not list under that name.
TEST(FindLsarIndex, ANameListedForTwoEntriesFindsNone) {
  struct Case {
    std::vector<std::pair<std::string, long>> listed;
    std::string name;
  };
  for (const Case& c : std::vector<Case>{
           {{{"DUP.TXT", 0}, {"DUP.TXT", 1}}, "DUP.TXT"},
           {{{"a.txt", 0}, {"A.TXT", 1}}, "A.txt"},
           {{{"a.txt", 0}, {"A.TXT", 1}}, "A.TXT"},
           {{{"DOCS/R.TXT", 0}, {"docs/r.txt", 1}}, "DOCS\\R.TXT"},
           {{{"CAF\xC3\x89.TXT", 0}, {"CAF\xC3\x89.TXT", 1}}, "CAF\x90.TXT"},
       }) {
    EXPECT_EQ(FindLsarIndex(Entries(c.listed), c.name), std::nullopt) << c.name;
  }
  // An entry lsar cannot extract (no index) is no second one.
  EXPECT_EQ(FindLsarIndex(Entries({{"DUP.TXT", -1}, {"DUP.TXT", 4}}), "DUP.TXT"), 4);
}

// lsar, told to read names of unknown encoding as CP437, lists the stored
// bytes from 80h up as their CP437 characters.
TEST(FindLsarIndex, StoredCp437BytesFindTheirCharacters) {
  const std::vector<LsarEntry> entries =
      Entries({{"CAF\xC3\x89.TXT", 0}, {"CAFE.TXT", 1}, {"DOCS/\xC3\x84\xC3\x96.TXT", 2}, {"caf\xC3\xA9.txt", 3}});
  EXPECT_EQ(FindLsarIndex(entries, "CAF\x90.TXT"), 0);
  EXPECT_EQ(FindLsarIndex(entries, "DOCS\\\x8E\x99.TXT"), 2);
  EXPECT_EQ(FindLsarIndex(entries, "caf\x82.txt"), 3);
  EXPECT_EQ(FindLsarIndex(entries, "CAF\xC3\x89.TXT"), 0) << "a name lsar decoded itself";
  EXPECT_EQ(FindLsarIndex(entries, "CAF\x91.TXT"), std::nullopt);
}

}  // namespace
}  // namespace kelvane::archivers
