/*
 * Wraps POSIX descriptor calls: owning and closing, inspecting, writing in full, waiting for input
 * and lending in blocking mode. Minus one stands for no descriptor, and moving an owner leaves
 * that value behind, so one owner closes it.
 */
#include "platform/descriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

OwnedDescriptor::OwnedDescriptor(OwnedDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OwnedDescriptor& OwnedDescriptor::operator=(OwnedDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void OwnedDescriptor::Close() {
  // The member is cleared as the descriptor is closed, so a repeated Close() cannot hit a reused
  // number.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

OwnedDescriptor OpenTerminalDevice(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) error = std::strerror(errno);
  return OwnedDescriptor(fd);
}

bool IsTerminal(int fd) {
  return ::isatty(fd) == 1;
}

bool IsOpen(int fd) {
  return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

bool SameFile(int a, int b) {
  struct stat first {};
  // Inode numbers are unique only within one device, so both are compared.
  struct stat second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    // Must precede the failure test below, which would otherwise treat an interrupted call as
    // final.
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

void WaitForInput(std::initializer_list<int> fds, int timeout_ms) {
  std::vector<pollfd> waits;
  waits.reserve(fds.size());
  for (const int fd : fds) {
    if (fd >= 0) waits.push_back({fd, POLLIN, 0});
  }
  ::poll(waits.data(), waits.size(), timeout_ms);
}

void TemporarilyBlocking::Add(int fd) {
  if (fd < 0) return;
  for (const Saved& saved : saved_) {
    // The flags saved first are the ones to give back.
    if (saved.fd == fd) return;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) == 0) return;
  // Remembered only if the switch succeeded, so Restore() touches nothing it did not change.
  if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) saved_.push_back({fd, flags});
}

void TemporarilyBlocking::Restore() {
  for (const Saved& saved : saved_) ::fcntl(saved.fd, F_SETFL, saved.flags);
  saved_.clear();
}

}  // namespace platform
