/*
 * Table-driven tests of three helpers of the archive code: the fixed-width display name, the
 * checksum text and the signature search. Each table has a struct for its rows and a parameterised
 * fixture that hands one row at a time to a test body, which makes a single comparison. The rows
 * share no state, so a case can be added without touching the others.
 */
#include "door/archive/archive.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>
#include "testsupport/case_names.h"

namespace kelvane {
namespace {

using testsupport::PrintTo;

using namespace std::string_literals;

struct DisplayCase {
  std::string name;
  std::string path;
  // Always 16 characters: four for the "...\" mark or blanks, then name and extension together,
  // padded on the right to twelve. The blanks at the end are part of the expectation.
  std::string display;
};

class ShortDisplayNameTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ShortDisplayNameTest, SplitsLikeDos) {
  EXPECT_EQ(ShortDisplayName(GetParam().path), GetParam().display);
}

// The dot counts among the extension's 4 characters, so ".class" becomes ".cla", and ".profile" is
// an empty name with the extension ".pro". In the last row the slash is character 128, just out of
// reach, so no directory is seen and the x's are cut to 8.
INSTANTIATE_TEST_SUITE_P(Paths, ShortDisplayNameTest,
                         ::testing::Values(DisplayCase{"InADirectory", "DOCS/READ.ME", "...\\READ.ME     "},
                                           DisplayCase{"BareName", "READ.ME", "    READ.ME     "},
                                           DisplayCase{"DosPath", "C:\\FILES\\UTIL\\PKZ204G.ZIP", "...\\PKZ204G.ZIP "},
                                           // Name and extension are cut to 8 and 4 characters.
                                           DisplayCase{"LongName", "testshortcut.lnk", "    testshor.lnk"},
                                           DisplayCase{"LongExtension", "tmp.class", "    tmp.cla     "},
                                           // The extension starts at the last dot behind the directory.
                                           DisplayCase{"DotsInTheDirectory", "a.b/c.d.e", "...\\c.d.e       "},
                                           DisplayCase{"NoExtension", "dir.x/noext", "...\\noext       "},
                                           DisplayCase{"LeadingDot", ".profile", "    .pro        "},
                                           DisplayCase{"Empty", "", "                "},
                                           // A drive alone makes a directory.
                                           DisplayCase{"DriveAlone", "C:README", "...\\README      "},
                                           // Only the first 127 characters of a path are looked at.
                                           DisplayCase{"Over127Characters", std::string(127, 'x') + "/Y.TXT",
                                                       "    xxxxxxxx    "}),
                         testsupport::CaseName());

struct CrcCase {
  std::string name;
  // Holds both widths; a row with sixteen_bits set must stay within 0xFFFF, since the test casts
  // the value down.
  std::uint32_t crc;
  bool sixteen_bits;
  // Eight characters in both widths: a 16-bit sum gives four digits and four blanks, and leading
  // zeros are kept.
  std::string text;
};

class CrcTextTest : public ::testing::TestWithParam<CrcCase> {};

TEST_P(CrcTextTest, IsUpperCaseHexByWords) {
  const CrcCase& c = GetParam();
  EXPECT_EQ(c.sixteen_bits ? CrcText16(static_cast<std::uint16_t>(c.crc)) : CrcText32(c.crc), c.text);
}

INSTANTIATE_TEST_SUITE_P(Crcs, CrcTextTest,
                         ::testing::Values(CrcCase{"Crc32", 0x1234ABCD, false, "1234ABCD"},
                                           CrcCase{"Crc16", 0x00FF, true, "00FF    "},
                                           CrcCase{"Crc32Zero", 0, false, "00000000"},
                                           CrcCase{"Crc32AllOnes", 0xFFFFFFFF, false, "FFFFFFFF"},
                                           CrcCase{"Crc16Letters", 0xA33A, true, "A33A    "},
                                           CrcCase{"Crc32LeadingZeros", 0x000ABCDE, false, "000ABCDE"}),
                         testsupport::CaseName());

struct SignatureCase {
  std::string name;
  // A match must start at or behind first and before limit; limit does not bound where the match
  // ends.
  std::size_t first;
  std::size_t limit;
  std::string pattern;
  std::optional<std::size_t> found;
};

class FindSignatureTest : public ::testing::TestWithParam<SignatureCase> {};

// "PK" stands at 10, 20 and at the very end of the 32-byte buffer.
TEST_P(FindSignatureTest, FindsTheLowestOffsetInTheWindow) {
  // The zero fill matters: the row with "PK\0\0" matches at 20 only because zeros follow the
  // letters there.
  std::vector<std::uint8_t> buffer(32, 0);
  for (const std::size_t at : {10u, 20u, 30u}) {
    buffer[at] = 'P';
    buffer[at + 1] = 'K';
  }
  const SignatureCase& c = GetParam();
  EXPECT_EQ(FindSignature(buffer, c.first, c.limit, c.pattern), c.found);
}

// The s suffix keeps the NULs in a pattern; a plain literal would end at the first one and search
// for "PK" alone. "PK\0" from 21 finds nothing because the letters at 30 and 31 leave no third
// byte in the buffer, though the limit of 40 would allow more.
INSTANTIATE_TEST_SUITE_P(Windows, FindSignatureTest,
                         ::testing::Values(SignatureCase{"Lowest", 0, 32, "PK", 10},
                                           SignatureCase{"FirstIsIncluded", 10, 11, "PK", 10},
                                           SignatureCase{"LimitIsExcluded", 0, 10, "PK", std::nullopt},
                                           SignatureCase{"PatternMayRunPastTheLimit", 20, 21, "PK\0\0"s, 20},
                                           SignatureCase{"AtTheBufferEnd", 21, 32, "PK", 30},
                                           SignatureCase{"NeverPastTheBuffer", 21, 40, "PK\0"s, std::nullopt},
                                           SignatureCase{"LimitBeyondTheBuffer", 31, 1000, "K", 31},
                                           SignatureCase{"EmptyWindow", 20, 20, "PK", std::nullopt},
                                           SignatureCase{"FirstBeyondTheBuffer", 40, 50, "PK", std::nullopt}),
                         testsupport::CaseName());

}  // namespace
}  // namespace kelvane
