// The miscellaneous output register, written at 3C2h and read at 3CCh: it
// chooses the colour or the monochrome port addresses of the CRT controller
// and the dot clock.
#pragma once

#include <cstdint>

namespace wideview {

class VgaMiscOutput {
 public:
  static constexpr std::uint8_t kColourAddresses = 0x01;
  static constexpr std::uint8_t kClockSelect = 0x0C;

  void Write(std::uint8_t value) { value_ = value; }
  std::uint8_t Read() const { return value_; }

  // Derived values.
  // The CRT controller and the input status register answer at 3Dxh when set,
  // at 3Bxh when clear.
  bool ColourAddresses() const { return (value_ & kColourAddresses) != 0; }
  // The dot clock: 25.175 MHz for 640 dots a line, 28.322 MHz for 720. The
  // two other selections are external clocks, which this card does not have;
  // they run at the first clock.
  double DotClockHz() const { return ((value_ & kClockSelect) >> 2) == 1 ? 28'322'000.0 : 25'175'000.0; }

 private:
  std::uint8_t value_ = 0;
};

}  // namespace wideview
