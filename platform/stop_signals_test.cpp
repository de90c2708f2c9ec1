#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

// In a child of its own, so the test process keeps its own handlers. The
// door ends through its exit routine on these (a BBS resetting the node).
TEST(StopSignals, TermAndIntOnlyRaiseTheFlag) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (StopRequested()) _exit(2);
      CatchStopSignals();
      raise(signal_number);
      _exit(StopRequested() && StopSignal() == signal_number ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << signal_number << " ended the process";
    EXPECT_EQ(WEXITSTATUS(status), 0) << signal_number;
  }
}

}  // namespace
}  // namespace platform
