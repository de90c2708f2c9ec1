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
std::vector<FoundProcess> AddNewcomers(std::vector<FoundProcess>& known, const std::vector<FoundProcess>& now) {
  std::vector<FoundProcess> newcomers;
  for (const FoundProcess& process : now) {
    if (!Contains(known, process)) newcomers.push_back(process);
  }
  known.insert(known.end(), newcomers.begin(), newcomers.end());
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

// A process that went on to run another program after it was passed the
// signal (a shell running its last command in its own place) may have held
// the signal back and lost it with the program it replaced: the new program
// is passed it again.
void PassOnToNewPrograms(std::vector<FoundProcess>& known, int signal_number) {
  for (FoundProcess& process : known) {
    const FoundProcess now = FindProcess(process.pid);
    if (!Same(now, process) || now.name == process.name || !StillRunning(now)) continue;
    process.name = now.name;
    kill(process.pid, signal_number);
  }
}

}  // namespace

void BecomeSubreaper() {
  prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
}

ChildTree::ChildTree(ChildClock clock)
    : clock_(clock ? std::move(clock) : ChildClock([] { return Clock::now(); })), before_(ChildrenOfThisProcess()) {}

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
  const Clock::time_point deadline = clock_() + grace;
  while (AnyRunning(known) && clock_() < deadline) {
    Pause();
    PassOnToNewPrograms(known, signal_number);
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
