// A caller's connection for benchmarks: one end of a socket pair for the
// door, the other read and thrown away by a thread of its own, as a
// caller's terminal takes what it is sent.
#pragma once

#include <thread>

namespace kelvane::testing {

class DrainedConnection {
 public:
  DrainedConnection();
  ~DrainedConnection();
  DrainedConnection(const DrainedConnection&) = delete;
  DrainedConnection& operator=(const DrainedConnection&) = delete;

  // False when no socket pair could be made.
  bool ok() const { return drain_.joinable(); }
  int door_fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
  std::thread drain_;
};

}  // namespace kelvane::testing
