/*
 * Runs the viewer on the emulated PC: it checks the adapter, sets up the display and keyboard,
 * then alternates between advancing the scroll state and showing it. The keyboard hook and the
 * frame loop share `state_`; the hook changes it while the PC handles port reads or interrupts are
 * enabled again. `SetUp` has to come before the loop, and `End` after it, while the viewer still
 * exists, because the installed hook refers to the viewer.
 */
#include "wideview/viewer.h"

#include <algorithm>

#include "wideview/keyboard_hook.h"
#include "wideview/messages.h"

namespace wideview {
namespace {

// The cursor goes to a row far below the screen.
constexpr std::uint8_t kHiddenCursorRow = 200;
// Index 13h (horizontal panning) with the palette left enabled.
constexpr std::uint8_t kPanningIndex =
    VgaAttributeController::kHorizontalPanning | VgaAttributeController::kPaletteEnable;

void WriteIndexed(Pc& pc, std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
  pc.Out(index_port, index);
  pc.Out(static_cast<std::uint16_t>(index_port + 1), value);
}

// Switches the running text mode from 9-dot to 8-dot cells: the 25 MHz dot
// clock, and the 8-dot bit of the clocking mode set under a synchronous reset.
void SelectEightDotCells(Pc& pc) {
  pc.Out(kPortMiscWrite, pc.In(kPortMiscRead) & ~VgaMiscOutput::kClockSelect);
  pc.DisableInterrupts();
  WriteIndexed(pc, kPortSequencerIndex, VgaSequencer::kReset, VgaSequencer::kSynchronousReset);
  // The index stays on the clocking mode register, so the read and the write below reach the same
  // register and its other bits survive.
  pc.Out(kPortSequencerIndex, VgaSequencer::kClockingMode);
  pc.Out(kPortSequencerData, pc.In(kPortSequencerData) | VgaSequencer::kEightDotClock);
  WriteIndexed(pc, kPortSequencerIndex, VgaSequencer::kReset, VgaSequencer::kRunning);
  pc.EnableInterrupts();
}

}  // namespace

bool HasColourEga(const EgaInformation& info) {
  // BL unchanged means that no EGA answered, so CL is not a switch setting and must not be looked
  // at.
  if (info.bl == kEgaInformationRequest) return false;
  return info.cl == 0x00 || info.cl == 0x01 || info.cl == 0x08 || info.cl == 0x09;
}

Viewer::Viewer(Pc& pc, const Picture& picture) : pc_(pc), picture_(picture) {
  state_.MaxScroll = MaxScrollFor(picture.PictureWidth);
}

void Viewer::SetUp() {
  // Has to be read before the hook goes in, or `End` would restore the viewer's own hook.
  saved_keyboard_vector_ = pc_.GetKeyboardVector();
  pc_.SetKeyboardVector([this](std::uint8_t scan_code) { KeyboardHook(state_, scan_code); });

  pc_.Bios().SetMode3();
  if (pc_.Bios().GetDisplayCombination() == kDisplayCombinationSupported) SelectEightDotCells(pc_);
  pc_.Bios().SetCursorPosition(kHiddenCursorRow, 0);
  // One unit of the offset is two characters, as 28h stands for 80: a width of 400 gives 200.
  WriteIndexed(pc_, kPortCrtcIndex, VgaCrtc::kOffset, static_cast<std::uint8_t>(picture_.PictureWidth / 2));

  TextMemory& memory = pc_.Vga().Memory();
  std::copy_n(picture_.cells.begin(), std::min(picture_.cells.size(), memory.size()), memory.begin());
}

void Viewer::RunFrameLoop() {
  while (!state_.QuitRequested) {
    AdvanceFrame(state_);
    Show(state_.ScrollPos);
  }
}

void Viewer::Show(std::int16_t scroll_pos) {
  const std::uint16_t column = StartColumn(scroll_pos);
  const std::uint8_t pixel = PanningPixel(scroll_pos);

  // At least one status read happens here, which also sets the attribute flip-flop to "index" for
  // the panning write below. Waiting for the picture area leaves time to write both address halves
  // and the panning before the next retrace.
  while (pc_.In(kPortInputStatus) & kStatusBlanking) {
  }
  pc_.DisableInterrupts();
  WriteIndexed(pc_, kPortCrtcIndex, VgaCrtc::kStartAddressHigh, static_cast<std::uint8_t>(column >> 8));
  WriteIndexed(pc_, kPortCrtcIndex, VgaCrtc::kStartAddressLow, static_cast<std::uint8_t>(column & 0xFF));
  pc_.Out(kPortAttribute, kPanningIndex);
  pc_.Out(kPortAttribute, pixel);
  pc_.EnableInterrupts();
  while (!(pc_.In(kPortInputStatus) & kStatusRetrace)) {
  }
}

void Viewer::End() {
  pc_.Bios().SetMode3();
  pc_.SetKeyboardVector(saved_keyboard_vector_);
}

int RunWideView(Pc& pc, const Picture& picture) {
  if (HasColourEga(pc.Bios().GetEgaInformation())) {
    Viewer viewer(pc, picture);
    viewer.SetUp();
    viewer.RunFrameLoop();
    viewer.End();
  } else {
    pc.Print(kAdapterMessage);
  }
  pc.Print(kCredits);
  return 0;
}

}  // namespace wideview
