#include "platform/process_tree.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

// A shell with a command in the background and one in a subshell: its
// children and grandchildren, parents first; none once they are gone.
TEST(ProcessTree, DescendantsOfAShellAndTheirEnd) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t shell = fork();
  ASSERT_GE(shell, 0);
  if (shell == 0) {
    dup2(ready[1], 1);
    close(ready[0]);
    close(ready[1]);
    execl("/bin/sh", "sh", "-c", "sleep 30 & (sleep 30 & echo $! $$; wait) & wait", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  std::string line;
  char c = 0;
  while (read(ready[0], &c, 1) == 1 && c != '\n') line.push_back(c);
  close(ready[0]);
  ASSERT_FALSE(line.empty());
  const pid_t grandchild = static_cast<pid_t>(std::stol(line));

  const std::vector<FoundProcess> tree = DescendantsOf(shell);
  EXPECT_EQ(tree.size(), 3u);  // sleep, the subshell, its sleep
  const auto at =
      std::find_if(tree.begin(), tree.end(), [&](const FoundProcess& found) { return found.pid == grandchild; });
  ASSERT_NE(at, tree.end());
  EXPECT_EQ(at, tree.end() - 1) << "the grandchild comes after its parent";
  EXPECT_TRUE(StillRunning(*at));
  FoundProcess reused = *at;
  ++reused.start_ticks;
  EXPECT_FALSE(StillRunning(reused)) << "another process of the same id";

  // Its own children alone: the sleep and the subshell, not the subshell's sleep.
  const std::vector<FoundProcess> children = DirectChildrenOf(shell);
  EXPECT_EQ(children.size(), 2u);
  EXPECT_TRUE(std::none_of(children.begin(), children.end(),
                           [&](const FoundProcess& found) { return found.pid == grandchild; }));

  const FoundProcess found_shell = FindProcess(shell);
  EXPECT_TRUE(StillRunning(found_shell));
  for (const FoundProcess& process : tree) kill(process.pid, SIGKILL);
  kill(shell, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(shell, &status, 0), shell);
  EXPECT_TRUE(DescendantsOf(shell).empty());
  EXPECT_FALSE(StillRunning(found_shell));
}

}  // namespace
}  // namespace platform
