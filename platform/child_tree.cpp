#include "platform/child_tree.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often the tree is looked at while it is given time to end.
constexpr long kLookIntervalNs = 5'000'000;
// How many times what is left is killed, for what it started in between.
constexpr int kKillRounds = 10;
// How many looks the processes taken over get to be reaped once killed.
constexpr int kReapLooks = 200;

void Pause() {
  timespec pause{0, kLookIntervalNs};
  nanosleep(&pause, nullptr);
}

bool Same(const FoundProcess& a, const FoundProcess& b) {
  return a.pid == b.pid && a.start_ticks == b.start_ticks;
}

bool Contains(const std::vector<FoundProcess>& processes, const FoundProcess& process) {
  return std::any_of(processes.begin(), processes.end(),
                     [&process](const FoundProcess& known) { return Same(known, process); });
}

bool AnyRunning(const std::vector<FoundProcess>& processes) {
  return std::any_of(processes.begin(), processes.end(), StillRunning);
}

// Adds to `known` the processes of `now` it does not hold yet and returns them.
// A process that has run another program since it was known counts as new
// too: a signal sent to it may have been taken by the program before (a
// shell between its fork and the exec of a command, whose handler the
// command does not keep).
std::vector<FoundProcess> AddNewcomers(std::vector<FoundProcess>& known, const std::vector<FoundProcess>& now) {
  std::vector<FoundProcess> newcomers;
  std::vector<FoundProcess> unknown;
  for (const FoundProcess& process : now) {
    const auto seen = std::find_if(known.begin(), known.end(),
                                   [&process](const FoundProcess& other) { return Same(other, process); });
    if (seen == known.end()) {
      unknown.push_back(process);
      newcomers.push_back(process);
    } else if (seen->name != process.name) {
      seen->name = process.name;
      newcomers.push_back(process);
    }
  }
  known.insert(known.end(), unknown.begin(), unknown.end());
  return newcomers;
}

// Whether this process has any child at all, running or ended: one call,
// where reading the lists of children costs a walk through /proc.
bool HasChildren() {
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 || errno != ECHILD;
}

std::vector<FoundProcess> ChildrenOfThisProcess() {
  if (!HasChildren()) return {};
  return DirectChildrenOf(getpid());
}

}  // namespace

void BecomeSubreaper() {
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

ChildTree::ChildTree() : before_(ChildrenOfThisProcess()) {}

void ChildTree::SetRoot(pid_t root, bool own_group) {
  root_ = root;
  own_group_ = own_group;
  root_reaped_ = false;
}

std::vector<FoundProcess> ChildTree::TakenOver() const {
  std::vector<FoundProcess> taken;
  for (const FoundProcess& child : ChildrenOfThisProcess()) {
    if (child.pid != root_ && !Contains(before_, child)) taken.push_back(child);
  }
  return taken;
}

std::vector<FoundProcess> ChildTree::Members() const {
  std::vector<FoundProcess> members;
  if (!root_reaped_ && root_ > 0) {
    if (const FoundProcess root = FindProcess(root_); root.pid != 0) members.push_back(root);
    const std::vector<FoundProcess> below = DescendantsOf(root_);
    members.insert(members.end(), below.begin(), below.end());
  }
  for (const FoundProcess& taken : TakenOver()) {
    members.push_back(taken);
    const std::vector<FoundProcess> below = DescendantsOf(taken.pid);
    members.insert(members.end(), below.begin(), below.end());
  }
  return members;
}

void ChildTree::Signal(const std::vector<FoundProcess>& processes, int signal_number) const {
  // The group id stays the child's until the child is reaped.
  const bool group = own_group_ && !root_reaped_;
  if (group) kill(-root_, signal_number);
  for (const FoundProcess& process : processes) {
    if (!StillRunning(process)) continue;
    if (group && getpgid(process.pid) == root_) continue;
    kill(process.pid, signal_number);
  }
}

void ChildTree::StopMembers(int signal_number, std::chrono::milliseconds grace) {
  std::vector<FoundProcess> known = Members();
  Signal(known, signal_number);
  const Clock::time_point deadline = Clock::now() + grace;
  while (AnyRunning(known) && Clock::now() < deadline) {
    Pause();
    // A process started during the grace time (a shell going on to its
    // next command, a daemon forking once more) is passed the signal too,
    // rather than left until the kill.
    const std::vector<FoundProcess> newcomers = AddNewcomers(known, Members());
    if (!newcomers.empty()) Signal(newcomers, signal_number);
  }
  for (int round = 0; round < kKillRounds; ++round) {
    AddNewcomers(known, Members());
    if (!AnyRunning(known)) break;
    Signal(known, SIGKILL);
    Pause();
  }
}

void ChildTree::ReapTakenOver() {
  for (int look = 0; look < kReapLooks; ++look) {
    bool left = false;
    for (const FoundProcess& taken : TakenOver()) {
      int status = 0;
      if (waitpid(taken.pid, &status, WNOHANG) == 0) left = true;
    }
    if (!left) return;
    Pause();
  }
}

int ChildTree::Stop(int signal_number, std::chrono::milliseconds grace) {
  StopMembers(signal_number, grace);
  int status = 0;
  while (waitpid(root_, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  root_reaped_ = true;
  ReapTakenOver();
  return status;
}

void ChildTree::Kill() {
  StopMembers(SIGKILL, std::chrono::milliseconds(0));
}

void ChildTree::StopLeftovers(std::chrono::milliseconds grace) {
  root_reaped_ = true;
  if (TakenOver().empty()) return;
  StopMembers(SIGTERM, grace);
  ReapTakenOver();
}

}  // namespace platform
