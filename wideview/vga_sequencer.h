// The sequencer, reached through an index port (3C4h) and a data port
// (3C5h): its reset register stops the display while the clocking changes,
// and its clocking mode register chooses 8- or 9-dot character cells.
#pragma once

#include <array>
#include <cstdint>

namespace wideview {

class VgaSequencer {
 public:
  static constexpr std::uint8_t kRegisterCount = 0x05;
  static constexpr std::uint8_t kReset = 0x00;
  static constexpr std::uint8_t kClockingMode = 0x01;
  // Values of the reset register: 01h holds the synchronous reset, 03h runs.
  static constexpr std::uint8_t kSynchronousReset = 0x01;
  static constexpr std::uint8_t kRunning = 0x03;
  // Clocking mode bits.
  static constexpr std::uint8_t kEightDotClock = 0x01;
  static constexpr std::uint8_t kScreenOff = 0x20;

  void WriteIndex(std::uint8_t index) { index_ = index & 0x07; }
  std::uint8_t ReadIndex() const { return index_; }
  void WriteData(std::uint8_t value) {
    if (index_ < kRegisterCount) registers_[index_] = value;
  }
  std::uint8_t ReadData() const { return Register(index_); }

  std::uint8_t Register(std::uint8_t index) const { return index < kRegisterCount ? registers_[index] : 0xFF; }

  // Derived values.
  bool InReset() const { return (registers_[kReset] & kRunning) != kRunning; }
  // No picture while either reset bit is held low or the screen is off.
  bool Blanked() const { return InReset() || (registers_[kClockingMode] & kScreenOff) != 0; }
  std::uint8_t DotsPerCharacter() const { return (registers_[kClockingMode] & kEightDotClock) ? 8 : 9; }

 private:
  std::uint8_t index_ = 0;
  std::array<std::uint8_t, kRegisterCount> registers_{};
};

}  // namespace wideview
