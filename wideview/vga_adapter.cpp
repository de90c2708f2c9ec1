/*
 * Decodes port accesses to the register units and turns reads of the input status into a running
 * display scan. Out() draws nothing: the status read that reaches the retrace phase latches the
 * registers, compares what would show with the last drawn state, draws if they differ and calls
 * the handler. That work therefore all happens inside In(). The scan phase, the frame count and
 * the drawn snapshots carry over from one read to the next.
 */
#include "wideview/vga_adapter.h"

namespace wideview {
namespace {

// The monochrome addresses of the CRT controller ports are 20h lower.
constexpr std::uint16_t kMonoOffset = 0x20;

// Blink rates of the VGA: the cursor changes every 8 frames, blinking
// characters every 16.
constexpr std::uint32_t kCursorBlinkFrames = 8;
constexpr std::uint32_t kCharacterBlinkFrames = 16;

}  // namespace

LatchedFrame LatchRegisters(const VgaCrtc& crtc, const VgaAttributeController& attribute, const VgaSequencer& sequencer,
                            const VgaMiscOutput& misc, std::uint32_t frame_number) {
  LatchedFrame l;
  l.blanked = !attribute.PaletteEnabled() || sequencer.Blanked();
  l.start_address = crtc.StartAddress();
  l.row_pitch = crtc.RowPitch();
  l.columns = crtc.VisibleColumns();
  l.lines = crtc.VisibleLines();
  l.cell_height = crtc.CellHeight();
  l.dots_per_character = sequencer.DotsPerCharacter();
  // Needs the dot count latched just above: panning value 0 is no shift with 8 dots but one pixel
  // with 9.
  l.panning_shift = attribute.PanningShift(l.dots_per_character);
  l.line_graphics = attribute.LineGraphics();
  l.blink_enabled = attribute.BlinkEnabled();
  // Frames 0 to 15 show blinking characters and 16 to 31 hide them; the cursor alternates likewise
  // in steps of 8.
  l.blink_visible = (frame_number / kCharacterBlinkFrames) % 2 == 0;
  l.cursor_visible = !crtc.CursorDisabled() && (frame_number / kCursorBlinkFrames) % 2 == 0;
  l.cursor_location = crtc.CursorLocation();
  l.cursor_start_line = crtc.CursorStartLine();
  l.cursor_end_line = crtc.CursorEndLine();
  l.overscan_colour = attribute.OverscanColour();
  for (std::uint8_t i = 0; i < 16; ++i) l.palette[i] = attribute.PaletteColour(i);
  // For example, 9 dots, 100 columns and 449 lines make 404,100 dots, so a 28.322 MHz clock gives
  // about 70.09 Hz.
  const double dots_per_frame = static_cast<double>(l.dots_per_character) * crtc.TotalColumns() * crtc.TotalLines();
  l.refresh_hz = dots_per_frame > 0 ? misc.DotClockHz() / dots_per_frame : 0.0;
  return l;
}

LatchedFrame WhatShows(const LatchedFrame& latched, const TextMemory& memory) {
  LatchedFrame shows = latched;
  bool blinking = false;
  bool cursor_shown = false;
  if (!latched.blanked && latched.cell_height != 0) {
    // The cells a frame reads: one more per row than the visible columns.
    const int rows = (latched.lines + latched.cell_height - 1) / latched.cell_height;
    // The row count is rounded up so that a partly visible last row is searched too: 401 lines of
    // 16 give 26 rows.
    for (int row = 0; row < rows; ++row) {
      const auto row_start = static_cast<std::uint16_t>(latched.start_address + row * latched.row_pitch);
      for (int column = 0; column <= latched.columns; ++column) {
        const auto address = static_cast<std::uint16_t>(row_start + column);
        blinking = blinking || (memory[CellOffset(address) + 1] & 0x80) != 0;
        cursor_shown = cursor_shown || address == latched.cursor_location;
      }
    }
  }
  // Fixed values make frames of either phase compare equal. A blanked display skips the search
  // above and gets both of them.
  if (!latched.blink_enabled || !blinking) shows.blink_visible = true;
  if (!cursor_shown) shows.cursor_visible = false;
  return shows;
}

// With colour addresses 3D4h matches as it stands; otherwise 3B4h does, and 3D4h goes unanswered.
bool VgaAdapter::IsCrtcPort(std::uint16_t port, std::uint16_t colour_port) const {
  return port == (misc_.ColourAddresses() ? colour_port : colour_port - kMonoOffset);
}

void VgaAdapter::Out(std::uint16_t port, std::uint8_t value) {
  if (IsCrtcPort(port, kPortCrtcIndex)) return crtc_.WriteIndex(value);
  if (IsCrtcPort(port, kPortCrtcData)) return crtc_.WriteData(value);
  switch (port) {
    case kPortAttribute:
      return attribute_.Write(value);
    case kPortMiscWrite:
      return misc_.Write(value);
    case kPortSequencerIndex:
      return sequencer_.WriteIndex(value);
    case kPortSequencerData: {
      const bool was_in_reset = sequencer_.InReset();
      sequencer_.WriteData(value);
      // Only the step out of reset rewinds the scan; other sequencer writes leave the phase alone.
      if (was_in_reset && !sequencer_.InReset()) phase_ = ScanPhase::kDisplay;  // the scan starts at the top again
      return;
    }
    default:
      return;  // nothing answers there
  }
}

std::uint8_t VgaAdapter::In(std::uint16_t port) {
  if (IsCrtcPort(port, kPortCrtcIndex)) return crtc_.ReadIndex();
  if (IsCrtcPort(port, kPortCrtcData)) return crtc_.ReadData();
  if (IsCrtcPort(port, kPortInputStatus)) return ReadInputStatus();
  switch (port) {
    case kPortAttribute:
      return attribute_.ReadIndex();
    case kPortAttributeRead:
      return attribute_.ReadData();
    case kPortMiscRead:
      return misc_.Read();
    case kPortSequencerIndex:
      return sequencer_.ReadIndex();
    case kPortSequencerData:
      return sequencer_.ReadData();
    default:
      return 0xFF;  // an open bus
  }
}

std::uint8_t VgaAdapter::ReadInputStatus() {
  attribute_.ResetFlipFlop();
  const ScanPhase now = phase_;
  // Stepped before BeginRetrace() runs, so a handler that reads the status itself gets the
  // blanking after, not the same retrace again.
  phase_ = static_cast<ScanPhase>((static_cast<int>(phase_) + 1) % 4);
  switch (now) {
    case ScanPhase::kDisplay:
      return 0;
    case ScanPhase::kRetrace:
      BeginRetrace();
      return kStatusBlanking | kStatusRetrace;
    case ScanPhase::kBlankBefore:
    case ScanPhase::kBlankAfter:
      return kStatusBlanking;
  }
  return 0;
}

void VgaAdapter::BeginRetrace() {
  latched_ = LatchRegisters(crtc_, attribute_, sequencer_, misc_, frames_);
  const LatchedFrame shows = WhatShows(latched_, memory_);
  const bool changed = !drawn_ || !(shows == drawn_shows_) || memory_ != drawn_memory_ || glyphs_ != drawn_glyphs_;
  if (changed) {
    RenderFrame(latched_, memory_, glyphs_, frame_);
    drawn_ = true;
    // Stored only when drawing, so the snapshots always describe the pixels in frame_.
    drawn_shows_ = shows;
    drawn_memory_ = memory_;
    drawn_glyphs_ = glyphs_;
  }
  // Counted before the handler runs, so FramesScanned() there includes this frame, while the blink
  // phases were latched with the number before.
  ++frames_;
  if (on_retrace_) on_retrace_(frame_, latched_, changed);
}

}  // namespace wideview
