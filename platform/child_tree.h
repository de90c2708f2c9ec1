// Everything a child program started, found and stopped as one tree.
//
// A child's tree is the child, its descendants, and the processes this
// process took over since the child was started: with this process the
// subreaper of what it starts (BecomeSubreaper), a descendant whose parent
// ends (a daemon that forked twice, a program that left the session and
// process group with setsid) is given to this process instead of init, so
// it stays known. The processes this process had as children before the
// child started are not the child's.
//
// Stopping the tree passes a signal to every process of it (and to the
// child's process group when it leads one), gives them a grace time in
// which whatever they start meanwhile gets the signal too, kills what is
// left with SIGKILL and reaps the processes taken over. Each process is
// known by its id and start time, so that an id given to a new process
// since is never signalled.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

#include "platform/process_tree.h"

namespace platform {

// The clock grace times are measured on: the steady clock, or one a test
// moves itself to end a grace time at the moment it chooses.
using ChildClock = std::function<std::chrono::steady_clock::time_point()>;

// Makes this process the subreaper of its descendants
// (PR_SET_CHILD_SUBREAPER). Safe to call more than once.
void BecomeSubreaper();

class ChildTree {
 public:
  // Notes the children this process has now: call before the child starts.
  // Grace times run on `clock` (empty: the steady clock).
  explicit ChildTree(ChildClock clock = {});

  // The child, once started; `own_group`: it leads a process group of its own.
  void SetRoot(pid_t root, bool own_group);

  // While the child has not been reaped: stops the whole tree with
  // `signal_number`, SIGKILL after the grace time, and reaps the child and
  // the processes taken over. The child's wait status.
  int Stop(int signal_number, std::chrono::milliseconds grace);

  // While the child has not been reaped: kills the whole tree at once.
  void Kill();

  // Once the child has been reaped: stops what it left running with
  // SIGTERM, SIGKILL after the grace time, and reaps what was taken over.
  void StopLeftovers(std::chrono::milliseconds grace);

 private:
  // The processes of the tree as they are now, the child first while it
  // has not been reaped.
  std::vector<FoundProcess> Members() const;
  // The children of this process that came since the child started.
  std::vector<FoundProcess> TakenOver() const;
  void Signal(const std::vector<FoundProcess>& processes, int signal_number) const;
  // Signals the tree, gives it the grace time, kills what is left.
  void StopMembers(int signal_number, std::chrono::milliseconds grace);
  void ReapTakenOver();

  ChildClock clock_;
  std::vector<FoundProcess> before_;
  pid_t root_ = 0;
  bool own_group_ = false;
  bool root_reaped_ = false;
};

}  // namespace platform
