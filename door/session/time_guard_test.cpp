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

// The used minutes are a signed 16-bit number: they wrap before they could
// reach 65535.
TEST(TimeGuard, SixtyFiveThousandMinutesLeftIsNeverReached) {
  FakeDoor fake;
  fake.StartSession(/*local=*/true, RecordWith(32766, 65535));
  fake.ticks.Advance(3 * kTicksPerDoorMinute);
  EXPECT_EQ(MinutesUsed(fake.door), -32767);
  EXPECT_FALSE(fake.door.time.limit_reached.load());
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
  InstallTimer(fake.door);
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
