// Reading the sysop's terminal: raw mode, reading without waiting and the
// escape delay.
#include "platform/console/terminal_keyboard.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr BiosKey kEscKey{27, scan::kEsc};
constexpr std::size_t kReadChunk = 64;

void SetRawMode(termios& modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
}

}  // namespace

TerminalKeyboard::TerminalKeyboard(int fd, Clock clock, std::chrono::milliseconds escape_delay)
    : fd_(fd), clock_(std::move(clock)), escape_delay_(escape_delay) {
  if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
  if (fd_ >= 0 && isatty(fd_) && tcgetattr(fd_, &saved_modes_) == 0) {
    termios raw = saved_modes_;
    SetRawMode(raw);
    raw_mode_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  if (fd_ < 0) ended_ = true;
}

TerminalKeyboard::~TerminalKeyboard() {
  Close();
}

void TerminalKeyboard::Close() {
  if (closed_) return;
  closed_ = true;
  if (raw_mode_) {
    tcsetattr(fd_, TCSANOW, &saved_modes_);
    raw_mode_ = false;
  }
  keys_.clear();
  next_key_ = 0;
}

void TerminalKeyboard::Suspend() {
  if (closed_ || suspended_ || !raw_mode_) return;
  suspended_ = tcsetattr(fd_, TCSANOW, &saved_modes_) == 0;
}

void TerminalKeyboard::Resume() {
  if (closed_ || !suspended_) return;
  termios raw = saved_modes_;
  SetRawMode(raw);
  // TCSAFLUSH: input the child left unread goes with the change of modes.
  tcsetattr(fd_, TCSAFLUSH, &raw);
  suspended_ = false;
}

bool TerminalKeyboard::InputEnded() const {
  return closed_ || (ended_ && next_key_ == keys_.size() && !decoder_.Waiting());
}

std::optional<std::chrono::milliseconds> TerminalKeyboard::TimeToEscapeTimeout() const {
  if (closed_ || !decoder_.Waiting()) return std::nullopt;
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - last_byte_time_);
  if (waited >= escape_delay_) return std::chrono::milliseconds{0};
  return escape_delay_ - waited;
}

bool TerminalKeyboard::KeyReady() {
  Pump();
  return next_key_ < keys_.size();
}

BiosKey TerminalKeyboard::NextKey() {
  for (;;) {
    Pump();
    if (next_key_ < keys_.size()) return keys_[next_key_++];
    if (InputEnded()) return kEscKey;
    int timeout_ms = -1;
    if (const auto left = TimeToEscapeTimeout()) timeout_ms = static_cast<int>(left->count());
    pollfd wait{fd_, POLLIN, 0};
    poll(&wait, 1, timeout_ms);
  }
}

void TerminalKeyboard::Pump() {
  if (closed_) return;
  if (next_key_ == keys_.size()) {
    keys_.clear();
    next_key_ = 0;
  }
  // Read only while nothing decoded is left over, so that keys typed ahead
  // wait in the terminal rather than pile up here.
  while (!ended_ && keys_.empty()) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = poll(&ready, 1, 0);
    if (polled < 0) {
      if (errno == EINTR) continue;
      ended_ = true;
      break;
    }
    if (polled == 0) break;
    if (ready.revents & POLLNVAL) {
      ended_ = true;
      break;
    }
    std::uint8_t buffer[kReadChunk];
    const ssize_t count = read(fd_, buffer, sizeof buffer);
    if (count > 0) {
      for (ssize_t i = 0; i < count; ++i) decoder_.Feed(buffer[i], keys_);
      last_byte_time_ = clock_();
      continue;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) break;
    ended_ = true;  // end of file, or the terminal hung up
  }
  if (!decoder_.Waiting() || !keys_.empty()) return;
  // With no further byte to come, or none within the delay, what is held is
  // settled now.
  if (ended_ || clock_() - last_byte_time_ >= escape_delay_) decoder_.Timeout(keys_);
}

}  // namespace platform
