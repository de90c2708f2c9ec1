/*
 * Compiles small sources built in memory and reads single cells back from the image by column and
 * row. Tests that need a valid picture use two panels, since one is only as wide as the screen.
 * The expected error texts depend on the line layout that Source produces.
 */
#include "wideview/picture_source.h"

#include <gtest/gtest.h>

#include <string>

#include "wideview/picture.h"

namespace wideview {
namespace {

// A source of `panels` panels whose rows are given by `row(panel, row)`.
template <typename RowText>
std::string Source(int panels, RowText row) {
  // This comment and the "@panel" line come first, so row r of the first panel is line r + 3 of
  // the source.
  std::string source = "# comment before the first panel\n";
  for (int p = 0; p < panels; ++p) {
    source += "@panel p" + std::to_string(p) + "\n";
    for (int r = 0; r < kPictureRows; ++r) source += std::string(row(p, r)) + "\n";
    source += "a comment between panels\n";
  }
  return source;
}

std::pair<std::uint8_t, std::uint8_t> CellAt(const std::vector<std::uint8_t>& image, int column, int row) {
  const std::size_t width = image[0] | image[1] << 8;
  // Cells start after the two width bytes and run across the whole picture, so a step down one row
  // skips width * 2 bytes, not one panel's share.
  const std::size_t at = 2 + (row * width + column) * 2;
  return {image[at], image[at + 1]};
}

TEST(CompilePictureSource, PutsPanelsSideBySide) {
  // Each row is the panel letter and the last digit of the row number, as "A3", which tells both
  // panel and row in the checks below.
  const std::string source =
      Source(2, [](int p, int r) { return std::string(1, static_cast<char>('A' + p)) + std::to_string(r % 10); });
  std::string error;
  const auto image = CompilePictureSource(source, error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->size(), 2u + 160 * 25 * 2);
  EXPECT_EQ((*image)[0], 160);
  EXPECT_EQ((*image)[1], 0);
  EXPECT_EQ(CellAt(*image, 0, 0), std::make_pair(std::uint8_t{'A'}, std::uint8_t{0x07}));
  EXPECT_EQ(CellAt(*image, 1, 3), std::make_pair(std::uint8_t{'3'}, std::uint8_t{0x07}));
  EXPECT_EQ(CellAt(*image, 2, 3), std::make_pair(std::uint8_t{' '}, std::uint8_t{0x07}));  // filled
  EXPECT_EQ(CellAt(*image, 80, 24), std::make_pair(std::uint8_t{'B'}, std::uint8_t{0x07}));
}

TEST(CompilePictureSource, ColourCodesCarryOnAndCharactersBecomeCodePage437) {
  const std::string source = Source(2, [](int p, int r) -> std::string {
    // From 07h the codes give 1Eh for the block, then CEh for "x", "|" and "y". The final |03
    // makes no cell but turns the colour into C3h, so column 84 is the first filled one.
    if (p == 1 && r == 0) return "|14|17█|28x||y|03";
    // Source adds the line feed, so this row ends in CR LF.
    if (p == 1 && r == 1) return "─╬☺\r";
    return "";
  });
  std::string error;
  const auto image = CompilePictureSource(source, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(CellAt(*image, 80, 0), std::make_pair(std::uint8_t{0xDB}, std::uint8_t{0x1E}));
  EXPECT_EQ(CellAt(*image, 81, 0), std::make_pair(std::uint8_t{'x'}, std::uint8_t{0xCE}));
  EXPECT_EQ(CellAt(*image, 82, 0), std::make_pair(std::uint8_t{'|'}, std::uint8_t{0xCE}));
  EXPECT_EQ(CellAt(*image, 84, 0), std::make_pair(std::uint8_t{' '}, std::uint8_t{0xC3}));  // filled in the last colour
  EXPECT_EQ(CellAt(*image, 80, 1), std::make_pair(std::uint8_t{0xC4}, std::uint8_t{0xC3}));  // and it carries on
  EXPECT_EQ(CellAt(*image, 81, 1).first, 0xCE);
  EXPECT_EQ(CellAt(*image, 82, 1).first, 0x01);
  EXPECT_EQ(CellAt(*image, 83, 1).first, ' ') << "a CR of a CRLF line is no character";
  EXPECT_EQ(CellAt(*image, 0, 0).second, 0x07) << "the first panel is untouched";
}

TEST(CompilePictureSource, ReportsTheLineOfAFault) {
  struct Case {
    int fault_row;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {2, std::string(81, 'x'), "line 5: row is 81 columns wide, a panel 80"},
      {0, "|3", "line 3: \"|\" must be followed by two digits or another \"|\""},
      {0, "|x1", "line 3: \"|\" must be followed by two digits or another \"|\""},
      {0, "|32", "line 3: colour code |32 is not one of |00 to |31"},
      {0, "€", "line 3: character U+20AC is not in code page 437"},
      {0, "\t", "line 3: character U+0009 is not in code page 437"},
      {0, "\xC3", "line 3: text is not UTF-8"},
  };
  for (const Case& c : cases) {
    const std::string source = Source(2, [&](int p, int r) { return p == 0 && r == c.fault_row ? c.text : ""; });
    std::string error;
    EXPECT_FALSE(CompilePictureSource(source, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

TEST(CompilePictureSource, RefusesIncompleteOrUnshowablePictures) {
  std::string error;
  EXPECT_FALSE(CompilePictureSource("@panel a\nrow\n", error));
  // The line feed at the end of the text starts no further line, so the count stops at 2.
  EXPECT_EQ(error, "line 2: the last panel has 1 of its 25 rows");

  EXPECT_FALSE(CompilePictureSource(Source(1, [](int, int) { return ""; }), error));
  EXPECT_NE(error.find("1 panels do not make a picture that can be shown"), std::string::npos) << error;
  // 9 * 80 = 720 columns need 36000 bytes, above 32768; eight panels would need 32000.
  EXPECT_FALSE(CompilePictureSource(Source(9, [](int, int) { return ""; }), error)) << "more than 32 KB";
  // Without a panel the width is 0, which passes the row count check and is refused by
  // ReadPicture.
  EXPECT_FALSE(CompilePictureSource("no panels at all\n", error));
}

}  // namespace
}  // namespace wideview
