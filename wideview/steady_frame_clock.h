// The real frame clock: returns at evenly spaced frame boundaries of the
// display's refresh rate, measured on the monotonic clock.
#pragma once

#include <chrono>

#include "wideview/host_devices.h"

namespace wideview {

class SteadyFrameClock : public FrameClock {
 public:
  void WaitForFrame(double refresh_hz) override;

 private:
  bool started_ = false;
  std::chrono::steady_clock::time_point next_;
};

}  // namespace wideview
