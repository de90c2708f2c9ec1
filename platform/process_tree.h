// The processes a child program started, found in /proc: a stop signal
// passed on to a child must reach what it runs, also when the child is a
// shell that waits for its command and has no process group of its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One process as it was found: its id and when it started, so that an id
// the system has given to a new process since is not taken for it.
struct FoundProcess {
  pid_t pid = 0;
  std::uint64_t start_ticks = 0;  // clock ticks after boot
  std::string name{};             // the program it runs (its command name), which exec changes
};

// pid's descendants that are still there, parents before their children.
// Each thread's children are read from /proc/<pid>/task/<tid>/children; on
// a kernel without those files every process's parent is read from
// /proc/<n>/stat instead.
std::vector<FoundProcess> DescendantsOf(pid_t pid);

// pid's own children that are still there (zombies included), read the
// same way.
std::vector<FoundProcess> DirectChildrenOf(pid_t pid);

// The process as it is now; pid 0 when there is none of that id.
FoundProcess FindProcess(pid_t pid);

// True while the process found exists, is the same one and has not ended (a
// zombie has ended).
bool StillRunning(const FoundProcess& process);

}  // namespace platform
