// Waiting for a while: the exit pause, animation steps, short waits for a key.
//
// RealDelay sleeps; tests hand the program a delay of their own that returns
// at once (and may move injected ticks on).
#pragma once

#include <cstdint>

namespace platform {

class Delay {
 public:
  virtual ~Delay() = default;
  virtual void SleepMs(std::uint32_t ms) = 0;
};

// Sleeps for real. speed_factor > 1 shortens every wait by that factor (for
// tests of the whole program only; see README).
class RealDelay final : public Delay {
 public:
  explicit RealDelay(double speed_factor = 1.0) : speed_factor_(speed_factor > 0 ? speed_factor : 1.0) {}
  void SleepMs(std::uint32_t ms) override;

 private:
  double speed_factor_;
};

}  // namespace platform
