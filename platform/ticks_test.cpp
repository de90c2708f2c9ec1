#include "platform/ticks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform {
namespace {

TEST(ManualTicks, DeliversOnlyWhileInstalled) {
  ManualTicks ticks;
  int count = 0;
  ticks.Advance(3);
  EXPECT_EQ(count, 0);
  ticks.Install([&] { ++count; });
  ticks.Advance(5);
  EXPECT_EQ(count, 5);
  ticks.Remove();
  ticks.Advance(5);
  EXPECT_EQ(count, 5);
  EXPECT_FALSE(ticks.installed());
}

// The real source, sped up so that the test does not wait: ticks arrive,
// stop for good when the handler is removed, and come again once reinstalled.
TEST(TimerTicks, TicksUntilRemovedAndAgainWhenReinstalled) {
  TimerTicks ticks(2000.0);
  std::atomic<int> count{0};
  ticks.Install([&] { count.fetch_add(1); });
  EXPECT_TRUE(ticks.installed());
  while (count.load() < 3) std::this_thread::yield();
  ticks.Remove();
  EXPECT_FALSE(ticks.installed());
  const int after_remove = count.load();

  std::atomic<int> second{0};
  ticks.Install([&] { second.fetch_add(1); });
  while (second.load() < 2) std::this_thread::yield();
  ticks.Remove();
  EXPECT_EQ(count.load(), after_remove);
}

TEST(TimerTicks, RemoveWithoutInstallAndDestructionWhileInstalledAreSafe) {
  TimerTicks ticks;
  ticks.Remove();
  std::atomic<int> count{0};
  {
    TimerTicks running(1000.0);
    running.Install([&] { count.fetch_add(1); });
  }
  SUCCEED();
}

}  // namespace
}  // namespace platform
