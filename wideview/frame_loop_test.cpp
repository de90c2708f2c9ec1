/*
 * Runs AdvanceFrame step by step and checks the speed and position it leaves behind, first for the
 * automatic scroll and then for the arrow keys. States start either at frame 0, with key presses
 * going through KeyboardHook, or in the middle of a run with position, speed and steering preset.
 * UserSteered separates the two kinds of bounce expected here: a plain reversal while it is 0, a
 * damped and mirrored one once it is 1.
 */
#include "wideview/frame_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "wideview/keyboard_hook.h"

namespace wideview {
namespace {

// (400 - 80) * 8 - 1 = 2559, the right end in every state built here.
constexpr std::int16_t kMax = MaxScrollFor(400);

ScrollState Fresh() {
  ScrollState s;
  s.MaxScroll = kMax;
  return s;
}

// A state in the middle of a run. FrameCount 1 makes the next frame even, so
// the speed is not stepped and only the move is seen.
ScrollState Moving(std::int16_t pos, std::int16_t speed, bool steered) {
  ScrollState s = Fresh();
  s.FrameCount = 1;
  s.ScrollPos = pos;
  s.ScrollSpeed = speed;
  s.UserSteered = steered ? 1 : 0;
  return s;
}

void RunFrames(ScrollState& s, int frames) {
  for (int i = 0; i < frames; ++i) AdvanceFrame(s);
}

TEST(MaxScroll, IsTheLastPixelThatMayStandAtTheLeftEdge) {
  EXPECT_EQ(MaxScrollFor(400), 2559);
  EXPECT_EQ(MaxScrollFor(82), 15);
  // 319 * 8 + 7 = 2559, so the last position splits into column 319 and pixel 7.
  EXPECT_EQ(StartColumn(2559), 319);
  EXPECT_EQ(PanningPixel(2559), 7);
  EXPECT_EQ(StartColumn(8), 1);
  EXPECT_EQ(PanningPixel(8), 0);
}

TEST(AutomaticMode, StartsAtFrame700WithThreePixelsPerFrame) {
  ScrollState s = Fresh();
  // Frame 699 is the last one at rest. The 700th call both sets the speed and moves by it, so the
  // position is already 3 after that call.
  RunFrames(s, 699);
  EXPECT_EQ(s.ScrollSpeed, 0);
  EXPECT_EQ(s.ScrollPos, 0);
  AdvanceFrame(s);
  EXPECT_EQ(s.FrameCount, 700);
  EXPECT_EQ(s.ScrollSpeed, 3);
  EXPECT_EQ(s.ScrollPos, 3);
}

TEST(AutomaticMode, ReversesOnTheSpotAtEitherEnd) {
  ScrollState right = Moving(2557, 3, false);
  // The refused move costs one frame: the speed flips but the position stays at 2557, and only the
  // next call moves, to 2554.
  AdvanceFrame(right);  // 2560 would pass the end
  EXPECT_EQ(right.ScrollSpeed, -3);
  EXPECT_EQ(right.ScrollPos, 2557);
  AdvanceFrame(right);
  EXPECT_EQ(right.ScrollPos, 2554);

  ScrollState left = Moving(2, -3, false);
  AdvanceFrame(left);
  EXPECT_EQ(left.ScrollSpeed, 3);
  EXPECT_EQ(left.ScrollPos, 2);
  AdvanceFrame(left);
  EXPECT_EQ(left.ScrollPos, 5);
}

TEST(AutomaticMode, KeepsBouncingBetweenTheEnds) {
  ScrollState s = Fresh();
  int lowest = kMax;
  int highest = 0;
  for (int frame = 0; frame < 5000; ++frame) {
    AdvanceFrame(s);
    ASSERT_GE(s.ScrollPos, 0);
    ASSERT_LE(s.ScrollPos, kMax);
    if (s.FrameCount >= 700) {
      ASSERT_EQ(std::abs(s.ScrollSpeed), 3) << "frame " << s.FrameCount;
    }
    // From 3 at frame 700, the right end is reached at about frame 1552. Measuring after 1600
    // keeps the resting position 0 out of lowest and makes highest prove a second trip to the
    // right.
    if (s.FrameCount > 1600) {
      lowest = std::min<int>(lowest, s.ScrollPos);
      highest = std::max<int>(highest, s.ScrollPos);
    }
  }
  EXPECT_GE(highest, kMax - 2);  // went right up to the right end
  EXPECT_LE(lowest, 2);          // and back to the left end
}

TEST(AutomaticMode, NeverStartsOnceEscWasPressed) {
  ScrollState s = Fresh();
  // Esc sets UserSteered along with QuitRequested; running on past frame 700 shows that the
  // automatic start stays off.
  KeyboardHook(s, kScanEsc);
  RunFrames(s, 800);
  EXPECT_EQ(s.ScrollSpeed, 0);
}

TEST(Steering, RightFromRestReachesTopSpeedWithin40FramesThenLeftBrakesAndReverses) {
  ScrollState s = Fresh();
  KeyboardHook(s, kScanRight);
  int reached_at = 0;
  // With one step of 1 every second frame, the 20 steps to top speed fit into 40 frames.
  for (int frame = 1; frame <= 40; ++frame) {
    AdvanceFrame(s);
    if (s.ScrollSpeed == kTopSpeed && reached_at == 0) reached_at = frame;
  }
  EXPECT_GT(reached_at, 0);
  EXPECT_LE(reached_at, 40);
  RunFrames(s, 10);
  EXPECT_EQ(s.ScrollSpeed, kTopSpeed);  // held at top speed

  KeyboardHook(s, kScanLeft);
  // No release code for Right was sent; pressing Left alone clears the flag.
  EXPECT_EQ(s.RightHeld, 0);
  std::vector<int> speeds;
  for (int frame = 0; frame < 60; ++frame) {
    const int before = s.ScrollSpeed;
    // FrameCount is read after this call, so its lowest bit is the parity of the frame just run.
    AdvanceFrame(s);
    // One step of 1 on odd frames only.
    EXPECT_EQ(before - s.ScrollSpeed, s.FrameCount & 1) << "frame " << s.FrameCount;
    speeds.push_back(s.ScrollSpeed);
  }
  // 60 frames hold 30 odd ones, which take the speed from 20 down to -10.
  EXPECT_LT(speeds.back(), 0);  // moving left now
  EXPECT_GT(s.ScrollPos, 0);
}

TEST(Steering, HittingTheRightEndAtTopSpeedBouncesBackAt13WithTheOvershootMirrored) {
  ScrollState s = Moving(2550, 20, true);
  s.RightHeld = 1;
  AdvanceFrame(s);  // 2570 is 11 past the end
  // The overshoot of 11 is mirrored, 2559 - 11 = 2548. The frame is even, so the held key adds no
  // step and the change from 20 to 13 is the bounce alone.
  EXPECT_EQ(s.ScrollSpeed, -13);
  EXPECT_EQ(s.ScrollPos, 2548);
}

TEST(Steering, DampedBounceKeepsAboutThreeQuartersOfTheSpeedAtBothEnds) {
  struct Case {
    std::int16_t speed;
    std::int16_t leaves_with;
  };
  // Each run starts exactly at an end, so the whole step is overshoot and comes back as the same
  // distance inside. Speeds 1 and 2 are damped to 0, and both ends must give equal magnitudes.
  for (const Case& c : {Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 1}, Case{10, 6}, Case{20, 13}}) {
    ScrollState right = Moving(kMax, c.speed, true);
    AdvanceFrame(right);
    EXPECT_EQ(right.ScrollSpeed, -c.leaves_with) << "right end at " << c.speed;
    EXPECT_EQ(right.ScrollPos, kMax - c.speed) << "right end at " << c.speed;

    ScrollState left = Moving(0, static_cast<std::int16_t>(-c.speed), true);
    AdvanceFrame(left);
    EXPECT_EQ(left.ScrollSpeed, c.leaves_with) << "left end at " << c.speed;
    EXPECT_EQ(left.ScrollPos, c.speed) << "left end at " << c.speed;
  }
}

TEST(Steering, ReleasedArrowsCoastToAStopForGood) {
  ScrollState s = Fresh();
  KeyboardHook(s, kScanRight);
  RunFrames(s, 30);
  // The break code, 4Dh + 80h = CDh, clears RightHeld but leaves UserSteered at 1, so frame 700
  // must not restart the picture later on.
  KeyboardHook(s, kScanRight | kScanBreak);
  RunFrames(s, 40);
  EXPECT_EQ(s.ScrollSpeed, 0);
  const std::int16_t stopped_at = s.ScrollPos;
  EXPECT_GT(stopped_at, 0);
  RunFrames(s, 3000);  // far past frame 700
  EXPECT_EQ(s.ScrollSpeed, 0);
  EXPECT_EQ(s.ScrollPos, stopped_at);
}

TEST(Steering, HoldingAnArrowAtItsEndRestsThere) {
  // An arrow held against its own end must neither build up speed nor make the picture jitter,
  // whether it arrives at speed -1 or is already at rest.
  for (std::int16_t speed : {-1, 0}) {
    ScrollState s = Moving(0, speed, true);
    s.LeftHeld = 1;
    s.FrameCount = 0;  // the next frame would step the speed
    AdvanceFrame(s);
    EXPECT_EQ(s.ScrollSpeed, 0) << speed;
    EXPECT_EQ(s.ScrollPos, 0) << speed;
  }
  for (std::int16_t speed : {1, 0}) {
    ScrollState s = Moving(kMax, speed, true);
    s.RightHeld = 1;
    s.FrameCount = 0;
    AdvanceFrame(s);
    EXPECT_EQ(s.ScrollSpeed, 0) << speed;
    EXPECT_EQ(s.ScrollPos, kMax) << speed;
  }
}

TEST(Steering, TopSpeedToTheLeftIsKept) {
  ScrollState s = Moving(1000, -20, true);
  s.LeftHeld = 1;
  // The next frame is odd and Left is held, yet the speed must not step to -21; the move is 1000 -
  // 20 = 980.
  s.FrameCount = 0;
  AdvanceFrame(s);
  EXPECT_EQ(s.ScrollSpeed, -20);
  EXPECT_EQ(s.ScrollPos, 980);
}

TEST(FrameCount, WrapsAt16Bits) {
  ScrollState s = Fresh();
  s.FrameCount = 0xFFFF;
  // 65535 + 1 becomes 0 in 16 bits, so a long run passes through the low frame numbers again, 700
  // included.
  AdvanceFrame(s);
  EXPECT_EQ(s.FrameCount, 0);
}

}  // namespace
}  // namespace wideview
