// The caller's line on host descriptors: sockets, terminals, pipes and serial
// devices. One class serves them all; the kind of line only decides how a
// send is made (send with MSG_NOSIGNAL on a socket), whether Open changes the
// terminal settings and whether the modem's DCD line is read.
#include "platform/link.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/link_telnet.h"

namespace platform {

namespace {

volatile sig_atomic_t g_hangup_signal = 0;

extern "C" void OnHangupSignal(int) {
  g_hangup_signal = 1;
}
extern "C" void OnPipeSignal(int) {}

enum class LineKind : std::uint8_t { kSocket, kTerminal, kPipe, kSerial };

constexpr int kReadChunk = 512;
// How long one wait inside a blocking operation lasts before the SIGHUP flag
// is looked at again (a signal may be delivered to another thread).
constexpr int kBlockingSliceMs = 100;

bool IsSocket(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

LineKind KindOf(int fd) {
  if (IsSocket(fd)) return LineKind::kSocket;
  if (isatty(fd)) return LineKind::kTerminal;
  return LineKind::kPipe;
}

// Raw byte mode: no line editing, echo, signals or translation of bytes. On a
// serial line the speed, the framing (character size, parity, stop bits) and
// the flow control stay as found; a pty gets 8-bit characters, no parity and
// no XON/XOFF, like cfmakeraw.
termios RawSettings(termios settings, bool serial) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  if (!serial) {
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    settings.c_cflag |= CS8;
  }
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

class DescriptorLink final : public CallerLink {
 public:
  DescriptorLink(int read_fd, int write_fd, LineKind kind, LinkOptions options, bool owns_fd)
      : read_fd_(read_fd),
        write_fd_(write_fd),
        kind_(kind),
        write_is_socket_(read_fd >= 0 && IsSocket(write_fd)),
        options_(options),
        owns_fd_(owns_fd) {
    InstallLineSignalHandlers();
    struct stat info {};
    if (read_fd_ < 0 || fstat(read_fd_, &info) != 0 || fstat(write_fd_, &info) != 0) hung_up_ = true;
  }

  ~DescriptorLink() override {
    RestoreSettings();
    if (owns_fd_ && read_fd_ >= 0) ::close(read_fd_);
  }

  void Open() override {
    if (hung_up_) return;
    if ((kind_ == LineKind::kTerminal || kind_ == LineKind::kSerial) && !settings_changed_) {
      if (tcgetattr(read_fd_, &saved_settings_) == 0) {
        const termios raw = RawSettings(saved_settings_, kind_ == LineKind::kSerial);
        if (tcsetattr(read_fd_, TCSANOW, &raw) == 0) settings_changed_ = true;
      }
    }
    if (options_.telnet && !telnet_opened_) {
      telnet_opened_ = true;
      WriteAll(telnet_.OpeningRequest());
    }
  }

  // At once rather than after the output drained: a far end that stopped
  // reading must not keep the door from ending. What was written is already
  // processed and goes out unchanged.
  void Close() override { RestoreSettings(); }

  void Send(std::string_view bytes) override {
    if (bytes.empty() || hung_up_) return;
    if (options_.telnet) {
      WriteAll(TelnetFilter::EscapeOutgoing(bytes));
    } else {
      WriteAll(bytes);
    }
  }

  bool ByteWaiting() override {
    if (HasPending()) return true;
    if (hung_up_) return false;
    if (PollLine(0)) ReadAvailable();
    return HasPending();
  }

  bool WaitForByte(int timeout_ms) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    while (!HasPending() && !hung_up_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (PollLine(left > 0 ? static_cast<int>(left) : 0)) {
        ReadAvailable();
      } else if (left <= 0) {
        break;
      }
    }
    return HasPending();
  }

  std::uint8_t ReceiveByte() override {
    while (!HasPending() && !hung_up_) WaitForByte(kBlockingSliceMs);
    if (!HasPending()) return 0;
    return static_cast<std::uint8_t>(pending_[pending_pos_++]);
  }

  bool CarrierPresent() override {
    if (hung_up_) return false;
    PollLine(0);
    if (!hung_up_ && kind_ == LineKind::kSerial) {
      int status = 0;
      // A device without modem lines (ENOTTY, EINVAL) counts as connected.
      if (ioctl(read_fd_, TIOCMGET, &status) == 0 && (status & TIOCM_CAR) == 0) hung_up_ = true;
    }
    return !hung_up_;
  }

  LinkCounters counters() const override { return counters_; }
  int ReadFd() const override { return read_fd_; }
  int WriteFd() const override { return write_fd_; }

 private:
  bool HasPending() const { return pending_pos_ < pending_.size(); }

  void RestoreSettings() {
    if (!settings_changed_) return;
    tcsetattr(read_fd_, TCSANOW, &saved_settings_);
    settings_changed_ = false;
  }

  // Waits up to timeout_ms for input; notes a hang-up. True when a read would
  // not block.
  bool PollLine(int timeout_ms) {
    if (HangupSignalReceived()) hung_up_ = true;
    if (hung_up_) return false;
    std::array<pollfd, 2> fds{};
    fds[0] = {read_fd_, static_cast<short>(POLLIN | POLLRDHUP), 0};
    nfds_t count = 1;
    if (write_fd_ != read_fd_) {
      fds[1] = {write_fd_, 0, 0};
      count = 2;
    }
    const int ready = poll(fds.data(), count, timeout_ms);
    if (ready < 0) {
      if (errno != EINTR && errno != EAGAIN) hung_up_ = true;
      if (HangupSignalReceived()) hung_up_ = true;
      return false;
    }
    constexpr short kHangupEvents = POLLHUP | POLLRDHUP | POLLERR | POLLNVAL;
    if ((fds[0].revents & kHangupEvents) != 0 || (count == 2 && (fds[1].revents & kHangupEvents) != 0)) {
      hung_up_ = true;
      return false;
    }
    return (fds[0].revents & POLLIN) != 0;
  }

  void ReadAvailable() {
    std::array<std::uint8_t, kReadChunk> buffer{};
    const ssize_t got = ::read(read_fd_, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) hung_up_ = true;
      return;
    }
    if (got == 0) {
      hung_up_ = true;
      return;
    }
    if (pending_pos_ == pending_.size()) {
      pending_.clear();
      pending_pos_ = 0;
    }
    const std::span<const std::uint8_t> received(buffer.data(), static_cast<std::size_t>(got));
    if (options_.telnet) {
      std::string replies;
      telnet_.Receive(received, pending_, replies);
      if (!replies.empty()) WriteAll(replies);
    } else {
      pending_.append(reinterpret_cast<const char*>(received.data()), received.size());
    }
  }

  void WriteAll(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !hung_up_) {
      const char* data = bytes.data() + done;
      const std::size_t size = bytes.size() - done;
      const ssize_t put =
          write_is_socket_ ? ::send(write_fd_, data, size, MSG_NOSIGNAL) : ::write(write_fd_, data, size);
      ++counters_.write_calls;
      if (put > 0) {
        done += static_cast<std::size_t>(put);
        counters_.bytes_sent += static_cast<std::uint64_t>(put);
        continue;
      }
      if (put < 0 && errno == EINTR) {
        if (HangupSignalReceived()) hung_up_ = true;
        continue;
      }
      if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        WaitWritable();
        continue;
      }
      hung_up_ = true;  // EPIPE, ECONNRESET, EIO: the far end is gone
    }
  }

  // For a descriptor the BBS left non-blocking: waits until the kernel takes
  // more, the way a transmit-with-wait waits for room in its buffer.
  void WaitWritable() {
    pollfd fd{write_fd_, POLLOUT, 0};
    const int ready = poll(&fd, 1, kBlockingSliceMs);
    if (HangupSignalReceived()) hung_up_ = true;
    if (ready > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hung_up_ = true;
  }

  int read_fd_;
  int write_fd_;
  LineKind kind_;
  bool write_is_socket_;
  LinkOptions options_;
  bool owns_fd_;
  bool hung_up_ = false;
  std::string pending_;
  std::size_t pending_pos_ = 0;
  TelnetFilter telnet_;
  bool telnet_opened_ = false;
  termios saved_settings_{};
  bool settings_changed_ = false;
  LinkCounters counters_;
};

}  // namespace

void InstallLineSignalHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR and the flag is seen
  action.sa_handler = OnHangupSignal;
  sigaction(SIGHUP, &action, nullptr);
  action.sa_handler = OnPipeSignal;
  sigaction(SIGPIPE, &action, nullptr);
}

bool HangupSignalReceived() {
  return g_hangup_signal != 0;
}

std::unique_ptr<CallerLink> MakeDescriptorLink(int read_fd, int write_fd, LinkOptions options) {
  const LineKind kind = read_fd >= 0 ? KindOf(read_fd) : LineKind::kPipe;
  return std::make_unique<DescriptorLink>(read_fd, write_fd, kind, options, false);
}

std::unique_ptr<CallerLink> MakeSerialLink(const std::string& device_path, LinkOptions options,
                                           std::string* open_error) {
  const int fd = ::open(device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (open_error != nullptr) *open_error = device_path + ": " + std::strerror(errno);
    return std::make_unique<DescriptorLink>(-1, -1, LineKind::kSerial, options, false);
  }
  if (open_error != nullptr) open_error->clear();
  return std::make_unique<DescriptorLink>(fd, fd, LineKind::kSerial, options, true);
}

}  // namespace platform
