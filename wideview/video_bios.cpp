/*
 * Programs the emulated VGA through its ports into text mode 3, fills text memory and the
 * character generator directly, and answers the adapter queries from the kind given at
 * construction. The mode set keeps the sequencer in reset from its first sequencer write until the
 * CRTC and attribute tables are in place, so the display stays blanked over half-written
 * registers. Cursor placement relies on the CRTC alone and may follow a mode set at once.
 */
#include "wideview/video_bios.h"

#include <array>

namespace wideview {
namespace {

// The register values of text mode 3 on a VGA: 720×400 dots at the 28 MHz
// clock, 9-dot cells of 16 lines, 80 columns, offset 28h (80 characters a
// row), cursor on lines 13 and 14.
constexpr std::uint8_t kMode3Misc = 0x67;
constexpr std::array<std::uint8_t, VgaSequencer::kRegisterCount> kMode3Sequencer{0x03, 0x00, 0x03, 0x00, 0x02};
constexpr std::array<std::uint8_t, VgaCrtc::kRegisterCount> kMode3Crtc{
    0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
    0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr std::array<std::uint8_t, VgaAttributeController::kRegisterCount> kMode3Attribute{
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};

constexpr std::uint8_t kBlankCharacter = 0x20;
constexpr std::uint8_t kBlankAttribute = 0x07;
constexpr std::uint16_t kBiosColumns = 80;

void WriteCrtc(VgaAdapter& vga, std::uint8_t index, std::uint8_t value) {
  vga.Out(kPortCrtcIndex, index);
  vga.Out(kPortCrtcData, value);
}

}  // namespace

void VideoBios::SetMode3() {
  vga_.Out(kPortMiscWrite, kMode3Misc);

  vga_.Out(kPortSequencerIndex, VgaSequencer::kReset);
  vga_.Out(kPortSequencerData, VgaSequencer::kSynchronousReset);
  // Starts at 1 because entry 0 is the reset register: writing its 03h here would restart the
  // display before the CRTC and attribute registers are set.
  for (std::uint8_t i = 1; i < kMode3Sequencer.size(); ++i) {
    vga_.Out(kPortSequencerIndex, i);
    vga_.Out(kPortSequencerData, kMode3Sequencer[i]);
  }
  // Lift the write protection of registers 0 to 7 before writing them.
  WriteCrtc(vga_, VgaCrtc::kVerticalRetraceEnd, kMode3Crtc[VgaCrtc::kVerticalRetraceEnd] & 0x7F);
  // Register 11h is written again here with its full 8Eh, whose top bit turns the write protection
  // of registers 0 to 7 back on.
  for (std::uint8_t i = 0; i < kMode3Crtc.size(); ++i) WriteCrtc(vga_, i, kMode3Crtc[i]);

  vga_.In(kPortInputStatus);  // the attribute flip-flop to "index"
  for (std::uint8_t i = 0; i < kMode3Attribute.size(); ++i) {
    vga_.Out(kPortAttribute, i);
    vga_.Out(kPortAttribute, kMode3Attribute[i]);
  }
  // An index write without a data byte, so the flip-flop is left expecting data. Code that writes
  // this port next must read the input status first.
  vga_.Out(kPortAttribute, VgaAttributeController::kPaletteEnable);

  vga_.Out(kPortSequencerIndex, VgaSequencer::kReset);
  vga_.Out(kPortSequencerData, kMode3Sequencer[VgaSequencer::kReset]);

  TextMemory& memory = vga_.Memory();
  for (std::size_t i = 0; i < memory.size(); i += 2) {
    memory[i] = kBlankCharacter;
    memory[i + 1] = kBlankAttribute;
  }
  vga_.CharacterGenerator() = rom_font_;
}

void VideoBios::SetCursorPosition(std::uint8_t row, std::uint8_t column) {
  // Counts in rows of 80 whatever row length the CRTC has been given. Row 200, column 0 gives
  // 16000 = 3E80h, sent as 3Eh and 80h.
  const auto location = static_cast<std::uint16_t>(row * kBiosColumns + column);
  WriteCrtc(vga_, VgaCrtc::kCursorLocationHigh, static_cast<std::uint8_t>(location >> 8));
  WriteCrtc(vga_, VgaCrtc::kCursorLocationLow, static_cast<std::uint8_t>(location & 0xFF));
}

EgaInformation VideoBios::GetEgaInformation() const {
  switch (kind_) {
    case AdapterKind::kNone:
      return {0, kEgaInformationRequest, 0, 0};  // nobody answered: BL as it went in
    case AdapterKind::kMonochrome:
      return {1, 0x03, 0x00, 0x0B};
    case AdapterKind::kEga:
    case AdapterKind::kVga:
      return {0, 0x03, 0x00, 0x09};
  }
  return {0, kEgaInformationRequest, 0, 0};
}

std::uint8_t VideoBios::GetDisplayCombination() const {
  return kind_ == AdapterKind::kVga ? kDisplayCombinationSupported : 0x00;
}

}  // namespace wideview
