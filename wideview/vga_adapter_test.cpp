/*
 * Drives the adapter through its ports and checks both the raw registers and what the display
 * latches from them. Most tests start from the text mode that the ModeThree fixture sets through
 * VideoBios, write registers, and then call ScanOneFrame() where the result depends on a retrace.
 * Raw values from Crtc() or Attribute() can be checked right after a write, but Latched() needs
 * that scan first. The last two tests do without the fixture and check the panning arithmetic and
 * the BIOS queries.
 */
#include "wideview/vga_adapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "wideview/video_bios.h"

namespace wideview {
namespace {

// Selects the register first, since the data port writes to whichever index was set last. It
// reaches the controller only while the colour addresses are selected.
void WriteCrtc(VgaAdapter& vga, std::uint8_t index, std::uint8_t value) {
  vga.Out(kPortCrtcIndex, index);
  vga.Out(kPortCrtcData, value);
}

// Reads of the input status register until the next retrace has begun.
void ScanOneFrame(VgaAdapter& vga) {
  // Ends on the very read that latched and handed over the frame, after at most four reads. With
  // monochrome addresses the port reads FFh, whose retrace bit would end the loop without a scan.
  while (!(vga.In(kPortInputStatus) & kStatusRetrace)) {
  }
}

// The members are declared in the order they are needed, as bios is built from vga and font. Row 0
// of each glyph holds its character code, so a test can tell which glyph was loaded; this must be
// filled in before SetMode3().
class ModeThree : public ::testing::Test {
 protected:
  ModeThree() {
    for (std::size_t c = 0; c < font.size(); ++c) font[c][0] = static_cast<std::uint8_t>(c);
    bios.SetMode3();
  }
  GlyphTable font{};
  VgaAdapter vga;
  VideoBios bios{vga, AdapterKind::kVga, font};
};

TEST_F(ModeThree, SetsTheTextModeOfTheVga) {
  EXPECT_EQ(vga.MiscOutput().Read(), 0x67);
  EXPECT_EQ(vga.Sequencer().DotsPerCharacter(), 9);
  EXPECT_EQ(vga.Crtc().RowPitch(), 80);
  EXPECT_EQ(vga.Crtc().VisibleColumns(), 80);
  EXPECT_EQ(vga.Crtc().VisibleLines(), 400);
  EXPECT_EQ(vga.Crtc().CellHeight(), 16);
  EXPECT_EQ(vga.Attribute().Register(VgaAttributeController::kHorizontalPanning), 0x08);
  EXPECT_EQ(vga.Attribute().PanningShift(9), 0);
  EXPECT_TRUE(vga.Attribute().PaletteEnabled());
  EXPECT_FALSE(vga.Sequencer().Blanked());
  EXPECT_EQ(vga.Memory()[0], 0x20);
  EXPECT_EQ(vga.Memory()[1], 0x07);
  EXPECT_EQ(vga.CharacterGenerator()[0x41][0], 0x41);  // the ROM font is loaded
  EXPECT_EQ(vga.In(kPortInputStatus), 0);              // the scan starts at the top

  ScanOneFrame(vga);
  EXPECT_EQ(vga.Latched().columns * vga.Latched().dots_per_character, 720);
  EXPECT_NEAR(vga.Latched().refresh_hz, 70.08, 0.01);
}

// Each value changed here differs from the mode's own, so a register that SetMode3() left alone
// would show. The status read before the attribute writes makes 33h an index: register 13h with
// the palette bit kept on.
TEST_F(ModeThree, UndoesEveryChangeTheViewerMakes) {
  vga.Out(kPortMiscWrite, 0x63);
  vga.Out(kPortSequencerIndex, VgaSequencer::kClockingMode);
  vga.Out(kPortSequencerData, 0x01);
  WriteCrtc(vga, VgaCrtc::kOffset, 200);
  WriteCrtc(vga, VgaCrtc::kStartAddressHigh, 0x01);
  WriteCrtc(vga, VgaCrtc::kStartAddressLow, 0x3F);
  vga.In(kPortInputStatus);
  vga.Out(kPortAttribute, 0x33);
  vga.Out(kPortAttribute, 5);
  vga.Memory()[100] = 0xDB;
  bios.SetCursorPosition(200, 0);

  bios.SetMode3();
  EXPECT_EQ(vga.MiscOutput().Read(), 0x67);
  EXPECT_EQ(vga.Sequencer().DotsPerCharacter(), 9);
  EXPECT_EQ(vga.Crtc().RowPitch(), 80);
  EXPECT_EQ(vga.Crtc().StartAddress(), 0);
  EXPECT_EQ(vga.Crtc().CursorLocation(), 0);
  EXPECT_EQ(vga.Attribute().PanningShift(9), 0);
  EXPECT_EQ(vga.Memory()[100], 0x20);
}

// Row 200 gives 200 * 80 = 16000, still inside the 16K cells but far below the 25 visible rows;
// row 1, column 5 gives 85.
TEST_F(ModeThree, CursorPositionCountsEightyColumnsARow) {
  bios.SetCursorPosition(200, 0);
  EXPECT_EQ(vga.Crtc().CursorLocation(), 16000);
  bios.SetCursorPosition(1, 5);
  EXPECT_EQ(vga.Crtc().CursorLocation(), 85);
}

TEST_F(ModeThree, RegistersTakeEffectOnlyAtTheRetrace) {
  WriteCrtc(vga, VgaCrtc::kStartAddressHigh, 0x01);
  WriteCrtc(vga, VgaCrtc::kStartAddressLow, 0x02);
  EXPECT_EQ(vga.Crtc().StartAddress(), 0x0102);
  EXPECT_EQ(vga.Latched().start_address, 0);
  ScanOneFrame(vga);
  EXPECT_EQ(vga.Latched().start_address, 0x0102);
}

TEST_F(ModeThree, InputStatusShowsOneRetracePerFrame) {
  std::vector<int> handed_over;
  vga.SetRetraceHandler(
      [&](const FrameBuffer& frame, const LatchedFrame&, bool) { handed_over.push_back(frame.width); });
  // Runs on until the display phase has been read, so the seven reads below start at the blanking
  // before a retrace. The leading 0 in the expected list stands for this read.
  while (vga.In(kPortInputStatus) != 0) {
  }
  handed_over.clear();
  const std::uint32_t before = vga.FramesScanned();
  std::vector<int> status{0};
  for (int i = 0; i < 7; ++i) status.push_back(vga.In(kPortInputStatus));
  EXPECT_EQ(status, (std::vector<int>{0, 1, 9, 1, 0, 1, 9, 1}));
  EXPECT_EQ(vga.FramesScanned() - before, 2u);
  EXPECT_EQ(handed_over, (std::vector<int>{720, 720}));
}

// A frame is drawn (and handed over as changed) only when something it shows
// differs from the frame before; the frames go on all the same.
TEST_F(ModeThree, AFrameIsDrawnOnlyWhenWhatItShowsChanges) {
  std::vector<bool> changed;
  vga.SetRetraceHandler([&](const FrameBuffer&, const LatchedFrame&, bool c) { changed.push_back(c); });
  // How many of the next `frames` frames were drawn.
  const auto drawn_in = [&](int frames) {
    changed.clear();
    for (int i = 0; i < frames; ++i) ScanOneFrame(vga);
    EXPECT_EQ(changed.size(), static_cast<std::size_t>(frames));
    return std::count(changed.begin(), changed.end(), true);
  };
  bios.SetCursorPosition(200, 0);  // off the screen, as the viewer puts it
  drawn_in(1);
  // 64 frames span two full character blink periods and four of the cursor, so a phase wrongly
  // counted as a change would show up here.
  EXPECT_EQ(drawn_in(64), 0) << "a still screen with nothing blinking";

  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a character", [&] { vga.Memory()[2 * 81] = 'x'; }},
      {"an attribute", [&] { vga.Memory()[2 * 81 + 1] = 0x1E; }},
      {"a glyph", [&] { vga.CharacterGenerator()['x'][3] ^= 0xFF; }},
      {"the start address", [&] { WriteCrtc(vga, VgaCrtc::kStartAddressLow, 0x01); }},
      {"the panning",
       [&] {
         // After ScanOneFrame() this read falls on the blanking after the retrace, so it resets
         // the flip-flop without using up a frame.
         vga.In(kPortInputStatus);
         vga.Out(kPortAttribute, VgaAttributeController::kHorizontalPanning | VgaAttributeController::kPaletteEnable);
         vga.Out(kPortAttribute, 3);
       }},
  };
  for (const Case& c : cases) {
    c.change();
    // The first frame picks up the change and the other 39 match it.
    EXPECT_EQ(drawn_in(40), 1) << c.name;
  }
  // Text memory off the screen changes nothing shown, yet counts: the
  // comparison is of the whole memory.
  vga.Memory()[0x7000] = 'y';
  EXPECT_EQ(drawn_in(40), 1);

  // A blinking character on the screen: every blink phase, 16 frames each.
  vga.Memory()[2 * 90 + 1] = 0x87;
  EXPECT_EQ(drawn_in(1), 1);
  // Any 64 frames in a row cross a multiple of 16 exactly four times, so the count holds wherever
  // the frame number stands.
  EXPECT_EQ(drawn_in(64), 4);
  vga.Memory()[2 * 90 + 1] = 0x07;
  drawn_in(1);
  // The cursor on the screen (which starts at cell 1 now): every cursor
  // phase, 8 frames each.
  bios.SetCursorPosition(2, 5);
  // Not checked, because the cursor may be in its hidden phase and the frame then looks the same
  // as before.
  drawn_in(1);
  EXPECT_EQ(drawn_in(64), 8);
}

// Without the reset the second 33h would be taken as data and 04h as the next index.
TEST_F(ModeThree, StatusReadPutsTheAttributeFlipFlopBackToIndex) {
  vga.Out(kPortAttribute, 0x33);  // index, then the flip-flop expects data
  vga.In(kPortInputStatus);       // ... but a status read resets it
  vga.Out(kPortAttribute, 0x33);  // so this is the index again
  vga.Out(kPortAttribute, 0x04);
  EXPECT_EQ(vga.Attribute().Register(VgaAttributeController::kHorizontalPanning), 0x04);
  EXPECT_EQ(vga.In(kPortAttribute), 0x33);
  EXPECT_EQ(vga.In(kPortAttributeRead), 0x04);
}

TEST_F(ModeThree, PanningIndexWithoutThePaletteBitBlanksTheDisplay) {
  vga.In(kPortInputStatus);
  vga.Out(kPortAttribute, VgaAttributeController::kHorizontalPanning);
  vga.Out(kPortAttribute, 0x02);
  ScanOneFrame(vga);
  EXPECT_TRUE(vga.Latched().blanked);
  // Taken as an index, since the scan's status reads reset the flip-flop: it turns the palette on
  // and writes no register.
  vga.Out(kPortAttribute, 0x20);
  ScanOneFrame(vga);
  EXPECT_FALSE(vga.Latched().blanked);
}

// 66h is the mode's 67h with bit 0 clear, which moves the ports to 3B4h and 3B5h. The input status
// port moves as well, so 3DAh reads as an open bus.
TEST_F(ModeThree, MonochromeAddressesMoveTheCrtControllerPorts) {
  vga.Out(kPortMiscWrite, 0x66);
  WriteCrtc(vga, VgaCrtc::kOffset, 0x11);  // no longer decoded at 3D4h
  EXPECT_EQ(vga.Crtc().Register(VgaCrtc::kOffset), 0x28);
  vga.Out(0x3B4, VgaCrtc::kOffset);
  vga.Out(0x3B5, 0x11);
  EXPECT_EQ(vga.Crtc().Register(VgaCrtc::kOffset), 0x11);
  EXPECT_EQ(vga.In(kPortInputStatus), 0xFF);
}

TEST_F(ModeThree, EarlyTimingRegistersAreWriteProtected) {
  WriteCrtc(vga, VgaCrtc::kHorizontalDisplayEnd, 0x27);  // 11h bit 7 is set by the mode
  EXPECT_EQ(vga.Crtc().VisibleColumns(), 80);
  // Register 11h lies outside the protected range 0 to 7, so it can always be written, and
  // clearing its bit 7 lifts the protection. 27h is 39, which means 40 columns.
  WriteCrtc(vga, VgaCrtc::kVerticalRetraceEnd, 0x0E);
  WriteCrtc(vga, VgaCrtc::kHorizontalDisplayEnd, 0x27);
  EXPECT_EQ(vga.Crtc().VisibleColumns(), 40);
}

// Changing clock and cell width together keeps the rate near 70 Hz; changing only one moves it by
// 9/8, as in 70.08 * 9 / 8 = 78.84 or 70.09 * 8 / 9 = 62.30.
TEST_F(ModeThree, ClockAndCellWidthGiveResolutionAndRefresh) {
  struct Case {
    std::uint8_t misc;
    std::uint8_t clocking;
    int width;
    double hz;
  };
  for (const Case& c : {Case{0x67, 0x00, 720, 70.08}, Case{0x63, 0x01, 640, 70.09}, Case{0x67, 0x01, 640, 78.85},
                        Case{0x63, 0x00, 720, 62.30}}) {
    vga.Out(kPortMiscWrite, c.misc);
    vga.Out(kPortSequencerIndex, VgaSequencer::kClockingMode);
    vga.Out(kPortSequencerData, c.clocking);
    ScanOneFrame(vga);
    EXPECT_EQ(vga.Latched().columns * vga.Latched().dots_per_character, c.width) << int{c.misc};
    EXPECT_NEAR(vga.Latched().refresh_hz, c.hz, 0.01) << int{c.misc} << " " << int{c.clocking};
  }
}

TEST_F(ModeThree, SequencerResetBlanksTheDisplay) {
  vga.Out(kPortSequencerIndex, VgaSequencer::kReset);
  vga.Out(kPortSequencerData, VgaSequencer::kSynchronousReset);
  ScanOneFrame(vga);
  EXPECT_TRUE(vga.Latched().blanked);
}

TEST(AttributePanning, CountsDifferentlyForEightAndNineDotCells) {
  struct Case {
    std::uint8_t value;
    std::uint8_t eight_dot_shift;
    std::uint8_t nine_dot_shift;
  };
  // With 8 dots the values 8, 9 and 15 act as 0, 1 and 7; with 9 dots everything from 8 up means
  // no shift. A new controller expects an index first, so no status read is needed.
  for (const Case& c : {Case{0, 0, 1}, Case{1, 1, 2}, Case{7, 7, 8}, Case{8, 0, 0}, Case{9, 1, 0}, Case{15, 7, 0}}) {
    VgaAttributeController attribute;
    attribute.Write(0x33);
    attribute.Write(c.value);
    EXPECT_EQ(attribute.PanningShift(8), c.eight_dot_shift) << int{c.value};
    EXPECT_EQ(attribute.PanningShift(9), c.nine_dot_shift) << int{c.value};
  }
}

TEST(VideoBiosQueries, AnswerForTheKindOfAdapter) {
  GlyphTable font{};
  VgaAdapter vga;
  // With no adapter the request value comes back unchanged in bl, which is how a caller can tell
  // that nothing answered.
  EXPECT_EQ(VideoBios(vga, AdapterKind::kNone, font).GetEgaInformation().bl, kEgaInformationRequest);
  EXPECT_EQ(VideoBios(vga, AdapterKind::kMonochrome, font).GetEgaInformation().cl, 0x0B);
  EXPECT_EQ(VideoBios(vga, AdapterKind::kEga, font).GetEgaInformation().cl, 0x09);
  EXPECT_NE(VideoBios(vga, AdapterKind::kEga, font).GetDisplayCombination(), kDisplayCombinationSupported);
  EXPECT_EQ(VideoBios(vga, AdapterKind::kVga, font).GetDisplayCombination(), kDisplayCombinationSupported);
}

}  // namespace
}  // namespace wideview
