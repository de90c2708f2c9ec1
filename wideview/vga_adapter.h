// The emulated colour display adapter: its port decoding, its register
// units, text and character generator memory, and the display scan.
//
// Register writes change the raw registers only. The display takes the start
// address, the panning and the rest once per frame, when the vertical retrace
// begins: it latches them, draws the next frame with them and hands it to the
// retrace handler, which shows it and paces the frames. A frame is drawn
// only when something it shows differs from the frame before: the text
// memory, the character generator, or a latched value that changes pixels
// (a blink phase counts only while something on the screen blinks, the
// cursor's only while the cursor is on the screen).
//
// There is no real beam here; time moves with the program's reads of the
// input status register. Each read reports the phase the scan is in and moves
// it on: display, blanking, retrace, blanking, and round again. A program
// that waits for the display and then for the retrace therefore sees exactly
// one retrace, and so one frame, per pass of its loop. Ending a sequencer
// reset starts the scan again at the top of the display.
#pragma once

#include <cstdint>
#include <functional>

#include "wideview/text_memory.h"
#include "wideview/vga_attribute.h"
#include "wideview/vga_crtc.h"
#include "wideview/vga_misc_output.h"
#include "wideview/vga_render.h"
#include "wideview/vga_sequencer.h"

namespace wideview {

// Port addresses.
inline constexpr std::uint16_t kPortAttribute = 0x3C0;
inline constexpr std::uint16_t kPortAttributeRead = 0x3C1;
inline constexpr std::uint16_t kPortMiscWrite = 0x3C2;
inline constexpr std::uint16_t kPortSequencerIndex = 0x3C4;
inline constexpr std::uint16_t kPortSequencerData = 0x3C5;
inline constexpr std::uint16_t kPortMiscRead = 0x3CC;
inline constexpr std::uint16_t kPortCrtcIndex = 0x3D4;
inline constexpr std::uint16_t kPortCrtcData = 0x3D5;
inline constexpr std::uint16_t kPortInputStatus = 0x3DA;
// Input status register 1 bits.
inline constexpr std::uint8_t kStatusBlanking = 0x01;
inline constexpr std::uint8_t kStatusRetrace = 0x08;

class VgaAdapter {
 public:
  // Called at the start of each vertical retrace with the frame just
  // scanned; `changed` is false when it is the frame before, pixel for pixel.
  using RetraceHandler = std::function<void(const FrameBuffer& frame, const LatchedFrame& latched, bool changed)>;

  void Out(std::uint16_t port, std::uint8_t value);
  std::uint8_t In(std::uint16_t port);

  TextMemory& Memory() { return memory_; }
  const TextMemory& Memory() const { return memory_; }
  GlyphTable& CharacterGenerator() { return glyphs_; }

  const VgaCrtc& Crtc() const { return crtc_; }
  const VgaAttributeController& Attribute() const { return attribute_; }
  const VgaSequencer& Sequencer() const { return sequencer_; }
  const VgaMiscOutput& MiscOutput() const { return misc_; }

  void SetRetraceHandler(RetraceHandler handler) { on_retrace_ = std::move(handler); }
  // Frames scanned so far and what the last one was latched with.
  std::uint32_t FramesScanned() const { return frames_; }
  const LatchedFrame& Latched() const { return latched_; }

 private:
  enum class ScanPhase : std::uint8_t { kDisplay = 0, kBlankBefore = 1, kRetrace = 2, kBlankAfter = 3 };

  bool IsCrtcPort(std::uint16_t port, std::uint16_t colour_port) const;
  std::uint8_t ReadInputStatus();
  void BeginRetrace();

  TextMemory memory_{};
  GlyphTable glyphs_{};
  VgaCrtc crtc_;
  VgaAttributeController attribute_;
  VgaSequencer sequencer_;
  VgaMiscOutput misc_;

  ScanPhase phase_ = ScanPhase::kDisplay;
  std::uint32_t frames_ = 0;
  LatchedFrame latched_;
  FrameBuffer frame_;
  // What frame_ was drawn from.
  bool drawn_ = false;
  LatchedFrame drawn_shows_;
  TextMemory drawn_memory_{};
  GlyphTable drawn_glyphs_{};
  RetraceHandler on_retrace_;
};

// The latched values as far as they change the pixels of a frame drawn from
// `memory`: the blink phase and the cursor's are set to one value where
// nothing shown blinks or the cursor is not on the screen.
LatchedFrame WhatShows(const LatchedFrame& latched, const TextMemory& memory);

// The register values the display would latch now.
LatchedFrame LatchRegisters(const VgaCrtc& crtc, const VgaAttributeController& attribute, const VgaSequencer& sequencer,
                            const VgaMiscOutput& misc, std::uint32_t frame_number);

}  // namespace wideview
