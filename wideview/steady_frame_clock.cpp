#include "wideview/steady_frame_clock.h"

#include <thread>

namespace wideview {
namespace {

constexpr double kFallbackHz = 70.0;
// Behind by more frames than this (a stopped process, a busy machine), the
// clock starts counting afresh instead of rushing through the missed frames.
constexpr int kMaxFramesBehind = 4;

}  // namespace

void SteadyFrameClock::WaitForFrame(double refresh_hz) {
  using std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<steady_clock::duration>(
      std::chrono::duration<double>(1.0 / (refresh_hz > 1.0 ? refresh_hz : kFallbackHz)));
  const steady_clock::time_point now = steady_clock::now();
  if (!started_ || now - next_ > kMaxFramesBehind * period) {
    next_ = now;
    started_ = true;
  }
  next_ += period;
  std::this_thread::sleep_until(next_);
}

}  // namespace wideview
