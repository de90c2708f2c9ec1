// The processes a child program started, found in /proc: a stop signal
// passed on to a child must reach what it runs, also when the child is a
// shell that waits for its command and has no process group of its own.
#pragma once

#include <sys/types.h>

#include <vector>

namespace platform {

// pid's descendants that are still there, parents before their children.
// Each thread's children are read from /proc/<pid>/task/<tid>/children; on
// a kernel without those files every process's parent is read from
// /proc/<n>/stat instead.
std::vector<pid_t> DescendantsOf(pid_t pid);

// True while the process exists and has not ended (a zombie has ended).
bool ProcessRunning(pid_t pid);

}  // namespace platform
