// The CRT controller: the timing and addressing registers of the display,
// reached through an index port (3D4h) and a data port (3D5h).
//
// The raw registers are kept as written; the accessors below derive what the
// display scan needs from them. Nothing here takes effect by itself: the
// adapter latches the derived values at each vertical retrace.
#pragma once

#include <array>
#include <cstdint>

namespace wideview {

class VgaCrtc {
 public:
  static constexpr std::uint8_t kRegisterCount = 0x19;
  // Register indexes the viewer and the BIOS use.
  static constexpr std::uint8_t kHorizontalTotal = 0x00;
  static constexpr std::uint8_t kHorizontalDisplayEnd = 0x01;
  static constexpr std::uint8_t kVerticalTotal = 0x06;
  static constexpr std::uint8_t kOverflow = 0x07;
  static constexpr std::uint8_t kMaxScanLine = 0x09;
  static constexpr std::uint8_t kCursorStart = 0x0A;
  static constexpr std::uint8_t kCursorEnd = 0x0B;
  static constexpr std::uint8_t kStartAddressHigh = 0x0C;
  static constexpr std::uint8_t kStartAddressLow = 0x0D;
  static constexpr std::uint8_t kCursorLocationHigh = 0x0E;
  static constexpr std::uint8_t kCursorLocationLow = 0x0F;
  static constexpr std::uint8_t kVerticalRetraceEnd = 0x11;
  static constexpr std::uint8_t kVerticalDisplayEnd = 0x12;
  static constexpr std::uint8_t kOffset = 0x13;

  void WriteIndex(std::uint8_t index) { index_ = index & 0x1F; }
  std::uint8_t ReadIndex() const { return index_; }
  // A write to an index past the last register goes nowhere; registers 0 to
  // 7 are write-protected while bit 7 of register 11h is set.
  void WriteData(std::uint8_t value);
  std::uint8_t ReadData() const;

  std::uint8_t Register(std::uint8_t index) const { return index < kRegisterCount ? registers_[index] : 0xFF; }

  // Derived values.
  // Character position of the top-left cell of the screen.
  std::uint16_t StartAddress() const;
  // Character positions from the start of one text row to the next: the
  // offset register counts in units of two.
  std::uint16_t RowPitch() const { return static_cast<std::uint16_t>(registers_[kOffset] * 2); }
  std::uint16_t CursorLocation() const;
  bool CursorDisabled() const { return (registers_[kCursorStart] & 0x20) != 0; }
  std::uint8_t CursorStartLine() const { return registers_[kCursorStart] & 0x1F; }
  std::uint8_t CursorEndLine() const { return registers_[kCursorEnd] & 0x1F; }
  // Scan lines of one character cell.
  std::uint8_t CellHeight() const { return static_cast<std::uint8_t>((registers_[kMaxScanLine] & 0x1F) + 1); }
  std::uint16_t VisibleColumns() const { return static_cast<std::uint16_t>(registers_[kHorizontalDisplayEnd] + 1); }
  std::uint16_t TotalColumns() const { return static_cast<std::uint16_t>(registers_[kHorizontalTotal] + 5); }
  std::uint16_t VisibleLines() const;
  std::uint16_t TotalLines() const;

 private:
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, kRegisterCount> registers_{};
};

}  // namespace wideview
