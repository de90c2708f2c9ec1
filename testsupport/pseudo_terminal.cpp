/*
 * Opens a terminal pair and lets a background thread move what is drawn on the slave side from the
 * master into a string guarded by a mutex. Type writes to the master on the calling thread. The
 * destructor sets the stop flag and joins the thread before closing the descriptors it polls.
 */
#include "testsupport/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>

namespace testsupport {

PseudoTerminal::PseudoTerminal(int columns, int rows) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  std::array<char, 256> name{};
  if (openpty(&master_, &slave_, name.data(), nullptr, &size) != 0) {
    master_ = slave_ = -1;
    return;
  }
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  slave_path_ = name.data();
  // Started last, when the members it uses are set; a failed openpty leaves no thread, hence the
  // joinable test in the destructor.
  reader_ = std::thread([this] { ReadAll(); });
}

PseudoTerminal::~PseudoTerminal() {
  stopping_ = true;
  if (reader_.joinable()) reader_.join();
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

void PseudoTerminal::Type(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(master_, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

std::string PseudoTerminal::Output() {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

void PseudoTerminal::ReadAll() {
  // Bounds how long the destructor's join waits on a silent terminal.
  constexpr int kStopCheckMs = 20;
  std::array<char, 4096> buffer{};
  while (!stopping_) {
    pollfd ready{master_, POLLIN, 0};
    if (poll(&ready, 1, kStopCheckMs) <= 0) continue;
    const ssize_t got = read(master_, buffer.data(), buffer.size());
    if (got <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    output_.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace testsupport
