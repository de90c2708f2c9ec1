#include "platform/ticks.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace platform {
namespace {

TEST(ManualTicks, DeliversOnlyWhileInstalled) {
  ManualTicks ticks;
  int count = 0;
  ticks.Advance(3);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ticks.Install([&] { ++count; }), 0);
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
  EXPECT_EQ(ticks.Install([&] { count.fetch_add(1); }), 0);
  EXPECT_TRUE(ticks.installed());
  while (count.load() < 3) std::this_thread::yield();
  ticks.Remove();
  EXPECT_FALSE(ticks.installed());
  const int after_remove = count.load();

  std::atomic<int> second{0};
  EXPECT_EQ(ticks.Install([&] { second.fetch_add(1); }), 0);
  while (second.load() < 2) std::this_thread::yield();
  ticks.Remove();
  EXPECT_EQ(count.load(), after_remove);
}

// Removing a source that was never installed changes nothing, and the
// source still installs afterwards; removing twice is as safe. Destroying a
// source while its thread ticks removes the handler for real: once the
// destructor returns no call is under way (every call that started has
// ended), so what the handler touches may go with it.
TEST(TimerTicks, RemoveWithoutInstallAndDestructionWhileInstalledAreSafe) {
  TimerTicks ticks(2000.0);
  ticks.Remove();
  EXPECT_FALSE(ticks.installed());
  std::atomic<int> early{0};
  EXPECT_EQ(ticks.Install([&] { early.fetch_add(1); }), 0);
  while (early.load() < 1) std::this_thread::yield();
  ticks.Remove();
  ticks.Remove();
  EXPECT_FALSE(ticks.installed());

  std::atomic<int> entered{0};
  std::atomic<int> left{0};
  {
    TimerTicks running(2000.0);
    EXPECT_EQ(running.Install([&] {
      entered.fetch_add(1);
      // Long enough for the destructor to come while a call is under way.
      for (int i = 0; i < 1000; ++i) std::this_thread::yield();
      left.fetch_add(1);
    }),
              0);
    while (entered.load() < 2) std::this_thread::yield();
  }
  EXPECT_EQ(left.load(), entered.load()) << "a call was still under way after the destructor";
}

// With no thread to be had (a user at its process limit) the real source
// says so instead of throwing, installs nothing and leaves the signal mask
// as it found it. Run in a process of its own, as a user of its own with a
// limit of one process: root only.
TEST(TimerTicks, NoThreadToBeHadIsAnErrorNumber) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own under a process limit";
  const uid_t user = 210000 + static_cast<uid_t>(getpid() % 50000);
  const pid_t helper = fork();
  if (helper == 0) {
    const rlimit one{1, 1};
    if (setrlimit(RLIMIT_NPROC, &one) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) {
      _exit(99);
    }
    sigset_t before{};
    sigset_t after{};
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    TimerTicks ticks(1000.0);
    const int error = ticks.Install([] {});
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    const bool same_mask = sigismember(&after, SIGTERM) == sigismember(&before, SIGTERM) &&
                           sigismember(&after, SIGHUP) == sigismember(&before, SIGHUP);
    _exit(error == EAGAIN && !ticks.installed() && same_mask ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(helper, &status, 0), helper);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ManualTicks, AnInstallMadeToFailInstallsNothing) {
  ManualTicks ticks;
  ticks.FailInstalls();
  int count = 0;
  EXPECT_EQ(ticks.Install([&] { ++count; }), EAGAIN);
  ticks.Advance(3);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ticks.Install([&] { ++count; }), 0);
  ticks.Advance(3);
  EXPECT_EQ(count, 3);
}

}  // namespace
}  // namespace platform
