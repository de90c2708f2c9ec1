// The emulated colour display adapter: its port decoding, its register
// units, text and character generator memory, and the display scan.
//
// Register writes change the raw registers only. The display takes the start
// address, the panning and the rest once per frame, when the vertical retrace
// begins: it latches them, draws the next frame with them and hands it to the
// retrace handler, which shows it and paces the frames.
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
  // Called at the start of each vertical retrace with the frame just drawn.
  using RetraceHandler = std::function<void(const FrameBuffer& frame, const LatchedFrame& latched)>;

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
  RetraceHandler on_retrace_;
};

// The register values the display would latch now.
LatchedFrame LatchRegisters(const VgaCrtc& crtc, const VgaAttributeController& attribute, const VgaSequencer& sequencer,
                            const VgaMiscOutput& misc, std::uint32_t frame_number);

}  // namespace wideview
