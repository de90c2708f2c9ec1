#include "wideview/frame_loop.h"

#include <algorithm>

namespace wideview {
namespace {

using i16 = std::int16_t;

i16 Narrow(int value) {
  return static_cast<i16>(value);
}

// floor(v × 191 / 256): an arithmetic shift rounds towards minus infinity.
int Damp(int v) {
  return (v * 191) >> 8;
}

// The speed after the held keys (or, without keys, the brake) had their say.
// `b` is 1 on the frames where the speed may change by one step.
int SteeredSpeed(const ScrollState& s, int v, int b) {
  if (s.LeftHeld) {
    if (v <= -kTopSpeed) return v;
    if (s.ScrollPos == 0 && v >= -1) return 0;  // rest at the left end
    return v - b;
  }
  if (s.RightHeld) {
    if (v >= kTopSpeed) return v;
    if (s.ScrollPos == s.MaxScroll && v <= 1) return 0;  // rest at the right end
    return v + b;
  }
  if (s.UserSteered) {
    if (v > 0) return v - b;
    if (v < 0) return v + b;
  }
  return v;  // automatic mode keeps its speed
}

}  // namespace

void AdvanceFrame(ScrollState& s) {
  s.FrameCount = static_cast<std::uint16_t>(s.FrameCount + 1);
  const int b = s.FrameCount & 1;

  if (s.FrameCount >= kAutoStartFrame && s.ScrollSpeed == 0 && !s.UserSteered) s.ScrollSpeed = kAutoSpeed;

  int v = Narrow(SteeredSpeed(s, s.ScrollSpeed, b));
  int p = Narrow(s.ScrollPos + v);

  if (p < 0) {
    if (!s.UserSteered) {
      v = -v;  // automatic mode turns round on the spot
      p = s.ScrollPos;
    } else {
      int t = -(Damp(v) + 1);
      if (t != 0) t -= 1;
      v = t;
      p = -p;  // the overshoot is mirrored back inside
    }
  } else if (p > s.MaxScroll) {
    if (!s.UserSteered) {
      v = -v;
      p = s.ScrollPos;
    } else {
      int t = -Damp(v);
      if (t != 0) t += 1;
      v = t;
      p = 2 * s.MaxScroll - p;
    }
  }
  // A mirrored overshoot stays inside for any picture wider than the screen
  // by a few columns; the clamp only guards very narrow pictures.
  p = std::clamp(p, 0, std::max(0, static_cast<int>(s.MaxScroll)));

  s.ScrollSpeed = Narrow(v);
  s.ScrollPos = Narrow(p);
}

}  // namespace wideview
