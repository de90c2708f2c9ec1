/*
 * Draws small frames from hand-placed cells and compares them with expected lines or single
 * pixels. Cases fill the latched values directly, so no ports or registers take part. The fixture
 * holds the text memory and the font, and each draw returns a fresh frame, so a case can change
 * one latched value and draw the same cells again.
 */
#include "wideview/vga_render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wideview {
namespace {

// Foreground 15 on background 0, with the blink bit clear.
constexpr std::uint8_t kWhiteOnBlack = 0x0F;

// A font whose every glyph line shows the bits of its own character code, so
// a line of pixels spells the characters it was drawn from.
GlyphTable CodeFont() {
  GlyphTable font{};
  for (std::size_t c = 0; c < font.size(); ++c) font[c].fill(static_cast<std::uint8_t>(c));
  return font;
}

// A four-column display of 2-line cells over text memory, in mode 3 colours.
LatchedFrame SmallDisplay(std::uint8_t dots, std::uint8_t shift) {
  LatchedFrame l;
  l.columns = 4;
  l.lines = 4;
  l.cell_height = 2;
  // Wider than the four visible columns, so the second row starts at position 6 and a mix-up of
  // pitch and width would show.
  l.row_pitch = 6;
  l.dots_per_character = dots;
  l.panning_shift = shift;
  l.cursor_visible = false;
  // Colour 6 is 14h, which gives brown, and colours 8 to 15 carry the weak bits 38h that brighten
  // them.
  const std::uint8_t mode3_palette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                          0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
  std::copy(std::begin(mode3_palette), std::end(mode3_palette), l.palette);
  return l;
}

void PutCells(TextMemory& memory, std::uint16_t address, const std::vector<std::uint8_t>& chars,
              std::uint8_t attribute = kWhiteOnBlack) {
  for (std::uint8_t ch : chars) {
    // Goes through CellOffset as the renderer does, so a run of cells past the end of text memory
    // continues at its start.
    memory[CellOffset(address)] = ch;
    memory[CellOffset(address) + 1] = attribute;
    ++address;
  }
}

// One scan line as text: '#' for white, '.' for black, '?' for anything else.
std::string LineText(const FrameBuffer& frame, int y) {
  std::string text;
  for (int x = 0; x < frame.width; ++x) {
    const std::uint32_t p = frame.At(x, y);
    // In the mode 3 palette white is colour 15; light grey, colour 7, would come out as '?'.
    text += p == 0xFFFFFF ? '#' : p == 0 ? '.' : '?';
  }
  return text;
}

class Render : public ::testing::Test {
 protected:
  FrameBuffer Draw(const LatchedFrame& l) {
    FrameBuffer frame;
    RenderFrame(l, memory, font, frame);
    return frame;
  }
  // Cells a test does not write stay character 0 with attribute 0, black on black.
  TextMemory memory{};
  GlyphTable font = CodeFont();
};

TEST_F(Render, PanningMovesThePictureLeftByTheShift) {
  // The fifth cell lies outside the four columns and comes into view only when the picture is
  // panned. At shift 1 the line ends with the first dot of C3h, at shift 7 with its first seven,
  // 1100001.
  PutCells(memory, 0, {0xF0, 0x0F, 0xAA, 0x81, 0xC3});
  struct Case {
    std::uint8_t shift;
    const char* line;
  };
  for (const Case& c : {Case{0,
                             "####........####"
                             "#.#.#.#.#......#"},
                        Case{1,
                             "###........#####"
                             ".#.#.#.#......##"},
                        Case{7,
                             ".....#####.#.#.#"
                             ".#......###....#"}}) {
    const FrameBuffer frame = Draw(SmallDisplay(8, c.shift));
    ASSERT_EQ(frame.width, 32);
    EXPECT_EQ(LineText(frame, 0), c.line) << "shift " << int{c.shift};
    // Both lines of the cell look alike because a glyph of this font repeats one pattern.
    EXPECT_EQ(LineText(frame, 1), c.line) << "shift " << int{c.shift};
  }
}

TEST_F(Render, RowsFollowTheRowPitchFromTheStartAddress) {
  PutCells(memory, 10, {0xFF, 0x00, 0x00, 0x00, 0xFF});
  PutCells(memory, 16, {0x00, 0xFF, 0x00, 0x00, 0x01});
  LatchedFrame l = SmallDisplay(8, 0);
  l.start_address = 10;
  const FrameBuffer frame = Draw(l);
  EXPECT_EQ(LineText(frame, 0), "########........................");
  EXPECT_EQ(LineText(frame, 2), "........########................");
  l.panning_shift = 1;  // the fifth cell comes in from the right
  // One dot of the fifth cell is visible, and 01h has its first dot clear, so the line ends in
  // black.
  EXPECT_EQ(LineText(Draw(l), 2), ".......########.................");
}

TEST_F(Render, AddressesWrapAtTheEndOfTextMemory) {
  PutCells(memory, kTextMemoryCells - 1, {0xFF, 0x0F});  // the second lands at position 0
  LatchedFrame l = SmallDisplay(8, 0);
  l.start_address = kTextMemoryCells - 1;
  EXPECT_EQ(LineText(Draw(l), 0).substr(0, 16), "########....####");
}

TEST_F(Render, NinthDotRepeatsTheEighthOnlyForLineGraphics) {
  // All four codes have the eighth dot set, so only the range decides the ninth: C1h and DFh lie
  // within C0h to DFh, 41h and E1h outside.
  PutCells(memory, 0, {0xC1, 0x41, 0xDF, 0xE1});
  LatchedFrame l = SmallDisplay(9, 0);
  FrameBuffer frame = Draw(l);
  ASSERT_EQ(frame.width, 36);
  EXPECT_EQ(LineText(frame, 0),
            "##.....##"
            ".#.....#."
            "##.######"
            "###....#.");
  l.line_graphics = false;
  EXPECT_EQ(LineText(Draw(l), 0),
            "##.....#."
            ".#.....#."
            "##.#####."
            "###....#.");
}

TEST_F(Render, NineDotPanningShiftsUpToEightDots) {
  // The fifth cell starts at dot 36 and so appears at 36 - 8 = 28. Its first eight dots fill the
  // rest of the line.
  PutCells(memory, 0, {0x00, 0x00, 0x00, 0x00, 0xC0});
  LatchedFrame l = SmallDisplay(9, 8);
  EXPECT_EQ(LineText(Draw(l), 0),
            "............................"
            "##......");
}

TEST_F(Render, AttributesGiveTheSixteenTextColoursWithBlink) {
  // F0h draws four foreground dots and then four background dots, so the first and last pixel of a
  // cell give its two colours.
  PutCells(memory, 0, {0xF0}, 0x1E);  // yellow on blue
  PutCells(memory, 1, {0xF0}, 0x86);  // blinking brown on black
  PutCells(memory, 2, {0xF0}, 0xF8);  // blinking dark grey on light grey
  LatchedFrame l = SmallDisplay(8, 0);
  FrameBuffer frame = Draw(l);
  EXPECT_EQ(frame.At(0, 0), 0xFFFF55u);
  EXPECT_EQ(frame.At(7, 0), 0x0000AAu);
  EXPECT_EQ(frame.At(8, 0), 0xAA5500u);
  EXPECT_EQ(frame.At(15, 0), 0x000000u);
  EXPECT_EQ(frame.At(16, 0), 0x555555u);
  EXPECT_EQ(frame.At(23, 0), 0xAAAAAAu);

  // The first cell, 1Eh, has bit 7 clear and keeps its foreground.
  l.blink_visible = false;  // blinking characters show their background
  frame = Draw(l);
  EXPECT_EQ(frame.At(0, 0), 0xFFFF55u);
  EXPECT_EQ(frame.At(8, 0), 0x000000u);
  EXPECT_EQ(frame.At(16, 0), 0xAAAAAAu);

  // The hidden blink half no longer matters now. F8h gets background 15 instead of 7, and 86h gets
  // background 8 instead of 0.
  l.blink_enabled = false;  // bit 7 is then a bright background
  frame = Draw(l);
  EXPECT_EQ(frame.At(8, 0), 0xAA5500u);
  EXPECT_EQ(frame.At(15, 0), 0x555555u);
  EXPECT_EQ(frame.At(23, 0), 0xFFFFFFu);
}

TEST_F(Render, CursorCoversItsLinesOfItsCell) {
  // The characters are blank, but the cells need the white attribute because the cursor is drawn
  // in the foreground colour of its cell.
  PutCells(memory, 6, {0x00, 0x00, 0x00, 0x00});
  LatchedFrame l = SmallDisplay(8, 0);
  l.cursor_visible = true;
  l.cursor_location = 7;  // second row, second column
  l.cursor_start_line = 1;
  l.cursor_end_line = 1;
  const FrameBuffer frame = Draw(l);
  EXPECT_EQ(LineText(frame, 2), "................................");
  EXPECT_EQ(LineText(frame, 3), "........########................");
  l.cursor_visible = false;
  EXPECT_EQ(LineText(Draw(l), 3), "................................");
}

TEST_F(Render, BlankedDisplayShowsOnlyTheBorderColour) {
  // Solid white cells, which would show if the text were drawn at all.
  PutCells(memory, 0, {0xFF, 0xFF, 0xFF, 0xFF});
  LatchedFrame l = SmallDisplay(8, 0);
  l.blanked = true;
  l.overscan_colour = 0x01;
  const FrameBuffer frame = Draw(l);
  for (int x = 0; x < frame.width; ++x) ASSERT_EQ(frame.At(x, 0), 0x0000AAu);
}

// 07h has the three strong bits and 38h the three weak ones; together AAh + 55h reach FFh in each
// channel.
TEST(ColourRgb, DecodesStrongAndWeakBits) {
  EXPECT_EQ(ColourRgb(0x00), 0x000000u);
  EXPECT_EQ(ColourRgb(0x07), 0xAAAAAAu);
  EXPECT_EQ(ColourRgb(0x14), 0xAA5500u);
  EXPECT_EQ(ColourRgb(0x38), 0x555555u);
  EXPECT_EQ(ColourRgb(0x3F), 0xFFFFFFu);
}

}  // namespace
}  // namespace wideview
