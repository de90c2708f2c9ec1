// The attribute controller: the text colours, the blink and line-graphics
// switches and the horizontal pixel panning, reached through one port (3C0h)
// that takes an index and a data byte in turn.
//
// Which of the two a write to 3C0h is depends on a flip-flop that each data
// write turns back to "index" and that a read of the input status register
// resets. Bit 5 of the index byte enables the palette: while it is clear the
// display shows only the border colour.
#pragma once

#include <array>
#include <cstdint>

namespace wideview {

class VgaAttributeController {
 public:
  static constexpr std::uint8_t kRegisterCount = 0x15;
  static constexpr std::uint8_t kModeControl = 0x10;
  static constexpr std::uint8_t kOverscanColour = 0x11;
  static constexpr std::uint8_t kHorizontalPanning = 0x13;
  static constexpr std::uint8_t kPaletteEnable = 0x20;

  // A write to port 3C0h.
  void Write(std::uint8_t value);
  // Reads of ports 3C0h (the index byte) and 3C1h (the indexed register).
  std::uint8_t ReadIndex() const { return index_; }
  std::uint8_t ReadData() const { return Register(index_ & 0x1F); }
  // A read of the input status register puts the flip-flop back to "index".
  void ResetFlipFlop() { expect_data_ = false; }

  std::uint8_t Register(std::uint8_t index) const { return index < kRegisterCount ? registers_[index] : 0; }

  // Derived values.
  bool PaletteEnabled() const { return (index_ & kPaletteEnable) != 0; }
  bool BlinkEnabled() const { return (registers_[kModeControl] & 0x08) != 0; }
  // Characters C0h to DFh repeat their eighth dot in the ninth.
  bool LineGraphics() const { return (registers_[kModeControl] & 0x04) != 0; }
  // The 6-bit colour the attribute colour `colour` (0 to 15) shows in.
  std::uint8_t PaletteColour(std::uint8_t colour) const { return registers_[colour & 0x0F] & 0x3F; }
  std::uint8_t OverscanColour() const { return registers_[kOverscanColour] & 0x3F; }
  // Pixels the picture moves to the left. With 8-dot characters the panning
  // register counts 0 to 7; with 9-dot characters 8 means no shift and 0 to
  // 7 shift by 1 to 8.
  std::uint8_t PanningShift(std::uint8_t dots_per_character) const;

 private:
  bool expect_data_ = false;
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, kRegisterCount> registers_{};
};

}  // namespace wideview
