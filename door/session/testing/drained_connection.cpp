/*
 * Ties a reader thread to a socket pair: shutting down the door's end gives its read end-of-file,
 * so the join returns before fds_[1] is closed.
 */
#include "door/session/testing/drained_connection.h"

#include <sys/socket.h>
#include <unistd.h>

namespace kelvane::testing {

DrainedConnection::DrainedConnection() {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds_) != 0) return;
  drain_ = std::thread([this] {
    char buffer[65536];
    while (::read(fds_[1], buffer, sizeof buffer) > 0) {
    }
  });
}

DrainedConnection::~DrainedConnection() {
  if (!drain_.joinable()) return;
  ::shutdown(fds_[0], SHUT_RDWR);
  ::close(fds_[0]);
  drain_.join();
  ::close(fds_[1]);
}

}  // namespace kelvane::testing
