#include "door/session/time_guard.h"

#include <gtest/gtest.h>

#include "door/session/door_end.h"
#include "door/session/key_input.h"
#include "door/session/testing/fake_door.h"

namespace kelvane {
namespace {

using testing::EndCode;
using testing::FakeDoor;

ExitInfo RecordWith(std::int16_t used, std::uint16_t left) {
  ExitInfo record = ExitInfo::LocalDefaults();
  record.SetMinutesUsed(used);
  record.SetMinutesLeft(left);
  return record;
}

TEST(TimeGuard, ADoorMinuteIs1021Ticks) {
  FakeDoor fake;
  fake.StartSession(/*local=*/true);
  fake.ticks.Advance(1020);
  EXPECT_EQ(MinutesUsed(fake.door), 0);
  EXPECT_EQ(fake.door.time.minute_ticks.load(), 1020);
  fake.ticks.Advance(1);
  EXPECT_EQ(MinutesUsed(fake.door), 1);
  EXPECT_EQ(MinutesLeft(fake.door), 59);
  EXPECT_EQ(fake.door.time.minute_ticks.load(), 0);
  EXPECT_EQ(fake.door.time.inactivity_ticks.load(), 1021);
}

TEST(TimeGuard, TheLimitIsWhenTheUsedMinutesReachTheMinutesLeftAtStart) {
  struct Case {
    std::int16_t used;
    std::uint16_t left;
    std::uint32_t minutes_to_limit;
  };
  for (const Case& c : {Case{0, 60, 60}, Case{5, 45, 40}, Case{0, 1, 1}, Case{50, 45, 1}, Case{-3, 2, 5}}) {
    FakeDoor fake;
    fake.StartSession(/*local=*/true, RecordWith(c.used, c.left));
    fake.ticks.Advance(c.minutes_to_limit * kTicksPerDoorMinute - 1);
    EXPECT_FALSE(fake.door.time.limit_reached.load()) << c.used << "/" << c.left;
    fake.ticks.Advance(1);
    EXPECT_TRUE(fake.door.time.limit_reached.load()) << c.used << "/" << c.left;
  }
}

// The used minutes are a signed 16-bit number: they stop at its top, before
// they could reach 65535, so that many minutes left is never reached.
TEST(TimeGuard, SixtyFiveThousandMinutesLeftIsNeverReached) {
  FakeDoor fake;
  fake.StartSession(/*local=*/true, RecordWith(32766, 65535));
  fake.ticks.Advance(3 * kTicksPerDoorMinute);
  EXPECT_EQ(MinutesUsed(fake.door), 32767);
  EXPECT_EQ(MinutesLeft(fake.door), 65532);
  EXPECT_FALSE(fake.door.time.limit_reached.load());
}

// However long the door takes to end after the limit, the minutes stay
// where the limit left them; the inactivity ticks go on.
TEST(TimeGuard, TheMinutesStopAtTheLimitAndNeverWrap) {
  struct Case {
    std::int16_t used;
    std::uint16_t left;
    std::int16_t used_at_limit;
    std::uint16_t left_at_limit;
  };
  for (const Case& c : {Case{0, 1, 1, 0}, Case{0, 60, 60, 0}, Case{50, 45, 51, 44}, Case{0, 0, 1, 0}}) {
    FakeDoor fake;
    fake.StartSession(/*local=*/false, RecordWith(c.used, c.left));
    fake.ticks.Advance(64 * kTicksPerDoorMinute);
    EXPECT_TRUE(fake.door.time.limit_reached.load()) << c.used << "/" << c.left;
    EXPECT_EQ(MinutesUsed(fake.door), c.used_at_limit) << c.used << "/" << c.left;
    EXPECT_EQ(MinutesLeft(fake.door), c.left_at_limit) << c.used << "/" << c.left;
    EXPECT_EQ(fake.door.time.inactivity_ticks.load(), 64 * kTicksPerDoorMinute) << c.used << "/" << c.left;
  }
}

// The sysop's keys move the minutes within their ranges too.
TEST(TimeGuard, SysopMinutesStopAtTheEndsOfTheirRanges) {
  struct Case {
    std::int16_t used;
    std::uint16_t left;
    bool give;
    std::int16_t used_after;
    std::uint16_t left_after;
  };
  for (const Case& c : {Case{3, 0, false, 4, 0}, Case{32767, 7, false, 32767, 6},
                        Case{-32768, 65535, true, -32768, 65535}, Case{10, 20, true, 9, 21}}) {
    FakeDoor fake;
    fake.StartSession(/*local=*/true, RecordWith(c.used, c.left));
    if (c.give) {
      GiveMinute(fake.door.time);
    } else {
      TakeMinute(fake.door.time);
    }
    EXPECT_EQ(MinutesUsed(fake.door), c.used_after) << c.used << "/" << c.left;
    EXPECT_EQ(MinutesLeft(fake.door), c.left_after) << c.used << "/" << c.left;
  }
}

TEST(TimeGuard, PgUpInLocalModeMakesTheSession61Minutes) {
  FakeDoor fake;
  fake.StartSession(/*local=*/true);
  fake.FreezeTime();
  fake.keyboard.Push(platform::ExtendedKey(platform::scan::kPgUp));
  fake.keyboard.Push({'k', 0x25});
  ASSERT_EQ(GetKey(fake.door), 'k');
  fake.ticks.Advance(60 * kTicksPerDoorMinute);
  EXPECT_FALSE(fake.door.time.limit_reached.load());
  EXPECT_EQ(MinutesLeft(fake.door), 1);
  // The end comes at the next key wait after the 61st minute.
  fake.WhenIdle([&] { fake.ticks.Advance(kTicksPerDoorMinute); });
  EXPECT_EQ(EndCode([&] { GetKey(fake.door); }), kExitTimeLimit);
  EXPECT_EQ(MinutesUsed(fake.door), 60);
  EXPECT_EQ(MinutesLeft(fake.door), 0);
}

TEST(TimeGuard, NoTicksCountWhileTheHandlerIsRemoved) {
  FakeDoor fake;
  fake.StartSession(/*local=*/true);
  fake.ticks.Advance(1000);
  RemoveTimer(fake.door);
  fake.ticks.Advance(5000);
  EXPECT_EQ(fake.door.time.minute_ticks.load(), 1000);
  EXPECT_EQ(InstallTimer(fake.door), 0);
  fake.ticks.Advance(21);
  EXPECT_EQ(MinutesUsed(fake.door), 1);
}

TEST(TimeGuard, TheMinutesGoBackIntoTheRecord) {
  FakeDoor fake;
  fake.StartSession(/*local=*/false, RecordWith(5, 45));
  fake.ticks.Advance(3 * kTicksPerDoorMinute);
  EXPECT_EQ(fake.door.exit_info.MinutesUsed(), 5);
  StoreMinutes(fake.door);
  EXPECT_EQ(fake.door.exit_info.MinutesUsed(), 8);
  EXPECT_EQ(fake.door.exit_info.MinutesLeft(), 42);
}

// The real tick source drives the same handler from its own thread while
// the main flow changes the counters too.
TEST(TimeGuard, RealTicksCountDoorMinutes) {
  platform::TimerTicks ticks(10000.0);
  FakeDoor fake;
  fake.door.host.ticks = &ticks;
  fake.StartSession(/*local=*/true, RecordWith(0, 2));
  while (!fake.door.time.limit_reached.load()) fake.door.time.inactivity_ticks.store(0);
  RemoveTimer(fake.door);
  EXPECT_EQ(MinutesUsed(fake.door), 2);
  EXPECT_EQ(MinutesLeft(fake.door), 0);
}

}  // namespace
}  // namespace kelvane
