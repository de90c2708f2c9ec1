/*
 * Checks the font decoder against small fonts built in memory, then the file loader and the
 * default font. Psf1 and Psf2 write a header, patterned glyphs and a table where wanted; since
 * GlyphRows derives the rows from the glyph number, SameRows can tell which source glyph ended up
 * at a given code page byte. The refusal cases damage such fonts or give them the wrong size, and
 * compare the exact error text. The FontFile tests write into a temporary directory, and the last
 * test reads the font installed at kDefaultFontPath, so it fails where that is absent.
 */
#include "wideview/psf_font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace wideview {
namespace {

// Glyph k of a test font: every row holds `k + row`, so each glyph differs
// from every other one in every row.
std::vector<std::uint8_t> GlyphRows(std::size_t k, std::size_t height = 16) {
  std::vector<std::uint8_t> rows;
  // The cast keeps the low 8 bits: glyph 446, which stands for 41h in the 512-glyph test, starts
  // with BEh.
  for (std::size_t r = 0; r < height; ++r) rows.push_back(static_cast<std::uint8_t>(k + r));
  return rows;
}

void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A PSF1 font of `count` glyphs of `height` rows; `table[k]` lists the
// 16-bit entries of glyph k (FFFFh is added) when a table is wanted.
std::vector<std::uint8_t> Psf1(std::size_t count, std::size_t height,
                               const std::vector<std::vector<std::uint16_t>>* table = nullptr) {
  // PSF1 stores only one bit for the count, and DecodePsfFont takes it as 512 or 256 glyphs, so a
  // font meant to decode needs one of the two. The value 2 announces the table.
  std::vector<std::uint8_t> out{0x36, 0x04, static_cast<std::uint8_t>((count == 512 ? 1 : 0) | (table ? 2 : 0)),
                                static_cast<std::uint8_t>(height)};
  for (std::size_t k = 0; k < count; ++k) {
    const std::vector<std::uint8_t> rows = GlyphRows(k, height);
    out.insert(out.end(), rows.begin(), rows.end());
  }
  if (table) {
    for (const std::vector<std::uint16_t>& entries : *table) {
      for (std::uint16_t e : entries)
        out.insert(out.end(), {static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(e >> 8)});
      out.insert(out.end(), {0xFF, 0xFF});
    }
  }
  return out;
}

// A PSF2 font whose glyph k shows the UTF-8 text `chars[k]`.
std::vector<std::uint8_t> Psf2(const std::vector<std::string>& chars, std::uint32_t width = 8,
                               std::uint32_t height = 16) {
  std::vector<std::uint8_t> out{0x72, 0xB5, 0x4A, 0x86};
  PutLe32(out, 0);   // version
  PutLe32(out, 32);  // header size
  PutLe32(out, 1);   // has a table
  PutLe32(out, static_cast<std::uint32_t>(chars.size()));
  // Rows are padded to whole bytes: width 9 gives (9 + 7) / 8 = 2 bytes a row and 32 for a glyph
  // of 16 rows.
  PutLe32(out, height * ((width + 7) / 8));
  PutLe32(out, height);
  PutLe32(out, width);
  for (std::size_t k = 0; k < chars.size(); ++k) {
    const std::vector<std::uint8_t> rows = GlyphRows(k, height * ((width + 7) / 8));
    out.insert(out.end(), rows.begin(), rows.end());
  }
  for (const std::string& text : chars) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0xFF);
  }
  return out;
}

bool SameRows(const Glyph& glyph, std::size_t k) {
  const std::vector<std::uint8_t> rows = GlyphRows(k);
  // Only the 16 rows the fonts supply are compared; a Glyph holds more.
  return std::equal(rows.begin(), rows.end(), glyph.begin());
}

TEST(DecodePsfFont, TakesAFontWithoutTableInCodePageOrder) {
  std::string error;
  const std::optional<GlyphTable> glyphs = DecodePsfFont(Psf1(256, 16), error);
  ASSERT_TRUE(glyphs) << error;
  for (std::size_t k : {0x00, 0x41, 0xB0, 0xDB, 0xFF}) EXPECT_TRUE(SameRows((*glyphs)[k], k)) << k;
  EXPECT_EQ((*glyphs)[0x41][16], 0) << "rows past the font's stay blank";
}

TEST(DecodePsfFont, LooksUpEachByteByItsCharacterInTheTable) {
  // 512 glyphs in reverse order of code page 437 from the top, with a
  // combining sequence on glyph 3 that must not count as U+0041.
  std::vector<std::vector<std::uint16_t>> table(512);
  table[511 - 0x41] = {0x0041};
  table[511 - 0xDB] = {0x2588};
  // Glyph 479 lists the space, which byte 00h asks for as well as 20h.
  table[511 - 0x20] = {0x0020, 0x00A0};
  table[3] = {0x0042, 0xFFFE, 0x0041, 0x0301};
  table[7] = {0xFFFD};
  // Glyphs 9 and 10 both list 0043h: Add keeps 9 and ignores 10 for it, while 10 still serves
  // 0044h.
  table[9] = {0x0043};
  table[10] = {0x0043, 0x0044};
  std::string error;
  const std::optional<GlyphTable> glyphs = DecodePsfFont(Psf1(512, 16, &table), error);
  ASSERT_TRUE(glyphs) << error;
  EXPECT_TRUE(SameRows((*glyphs)[0x41], 511 - 0x41));
  EXPECT_TRUE(SameRows((*glyphs)[0xDB], 511 - 0xDB));  // full block
  EXPECT_TRUE(SameRows((*glyphs)[0x42], 3));
  EXPECT_TRUE(SameRows((*glyphs)[0x00], 511 - 0x20)) << "00h shows a blank";
  // No list holds the character of byte 01h, so GlyphFor falls back to U+FFFD on glyph 7.
  EXPECT_TRUE(SameRows((*glyphs)[0x01], 7)) << "characters the font lacks show its replacement glyph";
  EXPECT_TRUE(SameRows((*glyphs)[0x43], 9)) << "the first glyph listed for a character counts";
  EXPECT_TRUE(SameRows((*glyphs)[0x44], 10));
}

TEST(DecodePsfFont, ReadsVersionTwoWithUtf8Table) {
  std::string error;
  // The last literal is split because a hex escape takes every hex digit after it, so B would
  // become part of the escape. FEh opens a sequence at once, which leaves that glyph with no
  // character of its own.
  const std::optional<GlyphTable> glyphs = DecodePsfFont(Psf2({"?", "A", "\u2588", "\u2592\u00A0",
                                                               "\xFE"
                                                               "B"}),
                                                         error);
  ASSERT_TRUE(glyphs) << error;
  EXPECT_TRUE(SameRows((*glyphs)[0x41], 1));
  EXPECT_TRUE(SameRows((*glyphs)[0xDB], 2));
  EXPECT_TRUE(SameRows((*glyphs)[0xB1], 3));
  EXPECT_TRUE(SameRows((*glyphs)[0xFF], 3)) << "second character of a glyph";
  EXPECT_TRUE(SameRows((*glyphs)[0x42], 0)) << "a sequence is not the character; '?' stands in";
}

TEST(DecodePsfFont, RefusesFontsItCannotShow) {
  std::vector<std::uint8_t> cut_glyphs = Psf1(256, 16);
  // 1000 bytes are fewer than the 4100 that the header and 256 glyphs take.
  cut_glyphs.resize(1000);
  std::vector<std::vector<std::uint16_t>> table(256, std::vector<std::uint16_t>{0x41});
  std::vector<std::uint8_t> cut_table = Psf1(256, 16, &table);
  // Removes half of the FFFFh that closes the last glyph's list.
  cut_table.pop_back();
  std::vector<std::uint8_t> bad_header = Psf2({"A"});
  // Low byte of the header size field; 16 is below the 32 bytes of the fixed fields.
  bad_header[8] = 16;
  struct Case {
    std::vector<std::uint8_t> data;
    const char* expected_error;
  };
  // In the one-byte text, C3h opens a two-byte UTF-8 character, but the FFh that ends the list
  // cannot continue it, so decoding fails.
  const Case cases[] = {
      {Psf1(256, 14), "glyphs are 8x14, the display needs 8x16"},
      {Psf2({"A"}, 9, 16), "glyphs are 9x16, the display needs 8x16"},
      {cut_glyphs, "font ends inside its glyphs"},
      {cut_table, "font's Unicode table is cut short or damaged"},
      {Psf2({"\xC3"}), "font's Unicode table is cut short or damaged"},
      {bad_header, "PSF2 header size is too small"},
      {{'P', 'K', 3, 4, 0, 0}, "not a PSF1 or PSF2 console font"},
      {{}, "not a PSF1 or PSF2 console font"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(DecodePsfFont(c.data, error));
    EXPECT_EQ(error, c.expected_error);
  }
}

class FontFile : public ::testing::Test {
 protected:
  // The process number keeps test runs that go on at the same time out of each other's files.
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("wideview_font_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(FontFile, ReadsGzipPackedAndPlainFiles) {
  const std::vector<std::uint8_t> font = Psf1(256, 16);
  const std::string packed = (dir / "font.psf.gz").string();
  gzFile out = gzopen(packed.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(gzwrite(out, font.data(), static_cast<unsigned>(font.size())), static_cast<int>(font.size()));
  // Closing writes out the rest of the packed data, so it must come before the file is read.
  gzclose(out);
  const std::string plain = (dir / "font.psf").string();
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // when it is loaded.
  std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), font.size());

  for (const std::string& path : {packed, plain}) {
    std::string error;
    const std::optional<GlyphTable> glyphs = LoadConsoleFont(path, error);
    ASSERT_TRUE(glyphs) << error;
    EXPECT_TRUE(SameRows((*glyphs)[0x41], 0x41)) << path;
  }
}

TEST_F(FontFile, NamesTheFileInItsErrors) {
  std::string error;
  const std::string missing = (dir / "none.psf.gz").string();
  EXPECT_FALSE(LoadConsoleFont(missing, error));
  EXPECT_EQ(error, "cannot open the console font " + missing + ": No such file or directory");

  const std::string wrong = (dir / "wrong.psf").string();
  // Five bytes pass the PSF1 length test but not its magic, and are too few for a PSF2 header.
  std::ofstream(wrong) << "hello";
  EXPECT_FALSE(LoadConsoleFont(wrong, error));
  EXPECT_EQ(error, "console font " + wrong + ": not a PSF1 or PSF2 console font");
}

TEST(ConsoleFontPath, TakesTheVariableWhenSet) {
  EXPECT_EQ(ConsoleFontPath(nullptr), kDefaultFontPath);
  EXPECT_EQ(ConsoleFontPath(""), kDefaultFontPath);
  EXPECT_EQ(ConsoleFontPath("/tmp/x.psf"), "/tmp/x.psf");
}

// The default font comes from Debian's console-data package (tools/deps.sh).
TEST(DefaultFont, IsTheVgaFontInCodePageOrder) {
  std::string error;
  const std::optional<GlyphTable> glyphs = LoadConsoleFont(kDefaultFontPath, error);
  ASSERT_TRUE(glyphs) << error;
  const std::uint8_t letter_a[16] = {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
                                     0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00};
  EXPECT_TRUE(std::equal(std::begin(letter_a), std::end(letter_a), (*glyphs)[0x41].begin()));
  for (int r = 0; r < 16; ++r) {
    EXPECT_EQ((*glyphs)[0xDB][r], 0xFF) << "full block, row " << r;
    EXPECT_EQ((*glyphs)[0xDC][r], r < 7 ? 0x00 : 0xFF) << "lower half block, row " << r;
    EXPECT_EQ((*glyphs)[0x20][r], 0x00) << "space, row " << r;
  }
}

}  // namespace
}  // namespace wideview
