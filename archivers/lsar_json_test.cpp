#include "archivers/lsar_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvane::archivers {
namespace {

// The shape of `lsar -j` for a ZIP and a RAR entry, shortened: sizes,
// directories (lsar writes them as numbers or as true and false) and a CRC
// printed as a signed number.
constexpr std::string_view kListing = R"({
  "lsarFormatVersion": 2,
  "lsarContents": [
    { "XADFileName": "DOCS", "XADIndex": 0, "XADIsDirectory": 1, "XADFileSize": 0 },
    { "XADFileName": "DOCS/READ ME.TXT", "XADIndex": 1, "XADFileSize": 4100, "ZipCRC32": -1234567890,
      "XADIsDirectory": false },
    { "XADFileName": "Gr\u00fc\u00dfe \ud83d\ude00.txt", "XADIndex": 2, "RAR5CRC32": 3054551034,
      "XADIsDirectory": true, "XADFileSize": 5000000000 },
    { "XADFileName": 7, "XADIndex": "3", "XADFileSize": 1.5 }
  ]
})";

TEST(ParseLsarJson, SizesDirectoriesAndCrcsOfTheListedEntries) {
  const std::optional<std::vector<LsarEntry>> entries = ParseLsarJson(kListing);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 4u);
  EXPECT_TRUE((*entries)[0].directory);
  EXPECT_EQ((*entries)[0].crc, std::nullopt);
  EXPECT_EQ((*entries)[1].name, "DOCS/READ ME.TXT");
  EXPECT_EQ((*entries)[1].size, 4100);
  EXPECT_FALSE((*entries)[1].directory);
  EXPECT_EQ((*entries)[1].crc, static_cast<std::uint32_t>(-1234567890));
  EXPECT_EQ((*entries)[2].name,
            "Gr\xC3\xBC\xC3\x9F"
            "e \xF0\x9F\x98\x80.txt")
      << "a surrogate pair is one character";
  EXPECT_EQ((*entries)[2].size, 5000000000);
  EXPECT_TRUE((*entries)[2].directory);
  EXPECT_EQ((*entries)[2].crc, 3054551034u);
  // Values of another type than lsar writes are as good as absent.
  EXPECT_EQ((*entries)[3].name, "");
  EXPECT_EQ((*entries)[3].index, -1);
  EXPECT_EQ((*entries)[3].size, 0);
}

// What lsar would never write, from a damaged or hostile source, is no
// listing rather than a partial one.
TEST(ParseLsarJson, WhatIsNoListingReadsAsNone) {
  struct Case {
    const char* why;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{
           {"a listing that is not an object", R"([{"lsarContents": []}])"},
           {"contents that are no array", R"({"lsarContents": {"XADFileName": "a"}})"},
           {"an entry that is no object", R"({"lsarContents": [ {"XADFileName": "a"}, "b" ]})"},
           {"a cut string", R"({"lsarContents": [ {"XADFileName": "a)"},
           {"a lone surrogate", R"({"lsarContents": [ {"XADFileName": "\ud83d", "XADIndex": 0} ]})"},
           {"a bad escape", R"({"lsarContents": [ {"XADFileName": "\x41", "XADIndex": 0} ]})"},
           {"text after the listing", R"({"lsarContents": []} {"lsarContents": []})"},
           {"a listing larger than any",
            R"({"lsarContents": [], "pad": ")" + std::string(kMaxLsarListingBytes, 'x') + R"("})"},
       }) {
    EXPECT_FALSE(ParseLsarJson(c.text)) << c.why;
  }
  const std::optional<std::vector<LsarEntry>> empty = ParseLsarJson(R"({"lsarContents": []})");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// The deepest nesting read is a bound of the reader's, not its stack:
// kMaxLsarNesting objects and arrays inside one another read, one more
// does not.
TEST(ParseLsarJson, NestingEndsAtItsBound) {
  const auto nested = [](int containers) {
    // The root object, the contents array and the entry are three of them.
    const std::size_t arrays = static_cast<std::size_t>(containers - 3);
    return R"({"lsarContents": [ {"XADIndex": 5, "Deep": )" + std::string(arrays, '[') + std::string(arrays, ']') +
           "} ]}";
  };
  const std::optional<std::vector<LsarEntry>> deepest = ParseLsarJson(nested(kMaxLsarNesting));
  ASSERT_TRUE(deepest);
  ASSERT_EQ(deepest->size(), 1u);
  EXPECT_EQ((*deepest)[0].index, 5);
  EXPECT_FALSE(ParseLsarJson(nested(kMaxLsarNesting + 1)));
}

}  // namespace
}  // namespace kelvane::archivers
