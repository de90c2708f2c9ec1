// The caller's line on host descriptors: sockets, terminals, pipes and serial
// devices. One class serves them all; the kind of line only decides how a
// send is made (send with MSG_NOSIGNAL on a socket), whether Open changes the
// terminal settings and whether the modem's DCD line is read.
#include "platform/link.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/link_telnet.h"

namespace platform {

namespace {

volatile sig_atomic_t g_hangup_signal = 0;

extern "C" void OnHangupSignal(int) {
  g_hangup_signal = 1;
}
extern "C" void OnPipeSignal(int) {}

enum class LineKind : std::uint8_t { kSocket, kTerminal, kPipe, kSerial };

static_assert(std::is_same_v<nfds_t, unsigned long>, "RoomPoll takes the count as poll(2) does");

constexpr int kReadChunk = 512;
// How long one wait inside a blocking operation lasts before the SIGHUP flag
// is looked at again (a signal may be delivered to another thread).
constexpr int kBlockingSliceMs = 100;
// How long closing a serial device waits for its output to drain.
constexpr int kCloseDrainMs = 2000;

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

// How the link's writes are kept from blocking.
enum class WriteMode : std::uint8_t {
  kSocket,    // send with MSG_DONTWAIT
  kDirect,    // the descriptor is non-blocking already, or a regular file
  kReopened,  // a description of our own on the same pipe or terminal, opened non-blocking
  kPolled,    // no description of our own: a write only after poll finds room, a pipe buffer at most
};

// A non-blocking description of our own for the pipe or terminal behind fd,
// so the flags of the one shared with the BBS stay untouched; -1 when fd
// needs none or none can be had.
int OpenNonBlockingWriter(int fd, WriteMode& mode) {
  struct stat info {};
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &info) != 0 || flags < 0 || (flags & O_NONBLOCK) != 0 ||
      !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
    mode = WriteMode::kDirect;
    return -1;
  }
  const std::string own = "/proc/self/fd/" + std::to_string(fd);
  const int writer = ::open(own.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  mode = writer >= 0 ? WriteMode::kReopened : WriteMode::kPolled;
  return writer;
}

class DescriptorLink final : public CallerLink {
 public:
  DescriptorLink(int read_fd, int write_fd, LineKind kind, LinkOptions options, bool owns_fd)
      : read_fd_(read_fd), write_fd_(write_fd), kind_(kind), options_(std::move(options)), owns_fd_(owns_fd) {
    InstallLineSignalHandlers();
    struct stat info {};
    if (read_fd_ < 0 || fstat(read_fd_, &info) != 0 || fstat(write_fd_, &info) != 0) {
      hung_up_ = true;
      return;
    }
    if (IsSocket(write_fd_)) {
      write_mode_ = WriteMode::kSocket;
    } else {
      writer_fd_ = OpenNonBlockingWriter(write_fd_, write_mode_);
    }
  }

  ~DescriptorLink() override {
    RestoreSettings();
    if (writer_fd_ >= 0) ::close(writer_fd_);
    if (owns_fd_ && read_fd_ >= 0) {
      DrainBriefly();
      ::close(read_fd_);
    }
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
      QueueOwnBytes(telnet_.OpeningRequest());
    }
  }

  // At once rather than after the output drained: a far end that stopped
  // reading must not keep the door from ending. What was written is already
  // processed and goes out unchanged.
  void Close() override { RestoreSettings(); }

  SendOutcome Send(std::string_view bytes, const SendWaitCheck& keep_waiting) override {
    if (hung_up_) return SendOutcome::kHungUp;
    std::string escaped;
    if (options_.telnet) {
      escaped = TelnetFilter::EscapeOutgoing(bytes);
      bytes = escaped;
    }
    // The link's own bytes the kernel did not take yet go first, in the same write.
    std::string joined;
    if (!unsent_.empty()) {
      joined = std::move(unsent_);
      unsent_.clear();
      joined += bytes;
      bytes = joined;
    }
    std::size_t done = WriteAvailable(bytes);
    while (done < bytes.size() && !hung_up_) {
      if (!keep_waiting || !keep_waiting()) return SendOutcome::kGivenUp;
      WaitForRoom(kSendWaitSliceMs);
      done += WriteAvailable(bytes.substr(done));
    }
    return hung_up_ ? SendOutcome::kHungUp : SendOutcome::kSent;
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
    CheckModemLines();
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

  // A lost DCD line on a serial device is a hang-up. A device without modem
  // lines (ENOTTY, EINVAL) counts as connected.
  void CheckModemLines() {
    if (hung_up_ || kind_ != LineKind::kSerial) return;
    int status = 0;
    if (ioctl(read_fd_, TIOCMGET, &status) == 0 && (status & TIOCM_CAR) == 0) hung_up_ = true;
  }

  // Closing a serial device waits for its output to drain, for half a minute
  // on a stalled line; the door gives it a moment, then drops the rest.
  void DrainBriefly() {
    if (kind_ != LineKind::kSerial) return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kCloseDrainMs);
    int queued = 0;
    while (ioctl(read_fd_, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < deadline) {
      poll(nullptr, 0, kBlockingSliceMs / 5);
    }
    tcflush(read_fd_, TCOFLUSH);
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
    if (HungUpIn(fds, count)) return false;
    return (fds[0].revents & POLLIN) != 0;
  }

  // Waits up to timeout_ms for room to write; notes a hang-up on either side.
  void WaitForRoom(int timeout_ms) {
    if (HangupSignalReceived()) hung_up_ = true;
    if (hung_up_) return;
    std::array<pollfd, 2> fds{};
    fds[0] = {write_fd_, static_cast<short>(POLLOUT), 0};
    nfds_t count = 1;
    if (write_fd_ != read_fd_) {
      fds[1] = {read_fd_, static_cast<short>(POLLRDHUP), 0};
      count = 2;
    } else {
      fds[0].events = static_cast<short>(fds[0].events | POLLRDHUP);
    }
    const int ready =
        options_.room_poll ? options_.room_poll(fds.data(), count, timeout_ms) : poll(fds.data(), count, timeout_ms);
    if (ready < 0) {
      if (errno != EINTR && errno != EAGAIN) hung_up_ = true;
      if (HangupSignalReceived()) hung_up_ = true;
      return;
    }
    if (!HungUpIn(fds, count)) CheckModemLines();
  }

  bool HungUpIn(const std::array<pollfd, 2>& fds, nfds_t count) {
    constexpr short kHangupEvents = POLLHUP | POLLRDHUP | POLLERR | POLLNVAL;
    for (nfds_t i = 0; i < count; ++i) {
      if ((fds[i].revents & kHangupEvents) != 0) hung_up_ = true;
    }
    return hung_up_;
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
      if (!replies.empty()) QueueOwnBytes(replies);
    } else {
      pending_.append(reinterpret_cast<const char*>(received.data()), received.size());
    }
  }

  // The link's own bytes (telnet negotiation): written at once as far as the
  // kernel takes them, the rest ahead of the next send; never waited for.
  void QueueOwnBytes(std::string_view bytes) {
    unsent_ += bytes;
    unsent_.erase(0, WriteAvailable(unsent_));
  }

  // One write that never blocks: the count taken, or -1 with errno (EAGAIN
  // when the line takes nothing now).
  ssize_t WriteOnce(const char* data, std::size_t size) {
    if (write_mode_ == WriteMode::kPolled) {
      pollfd fd{write_fd_, POLLOUT, 0};
      if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLOUT) == 0) {
        errno = (fd.revents & (POLLHUP | POLLERR)) != 0 ? EPIPE : EAGAIN;
        return -1;
      }
      size = std::min<std::size_t>(size, PIPE_BUF);
    }
    ++counters_.write_calls;
    switch (write_mode_) {
      case WriteMode::kSocket:
        return ::send(write_fd_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
      case WriteMode::kReopened:
        return ::write(writer_fd_, data, size);
      case WriteMode::kDirect:
      case WriteMode::kPolled:
        break;
    }
    return ::write(write_fd_, data, size);
  }

  // Writes as much as the kernel takes now; the count written.
  std::size_t WriteAvailable(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && !hung_up_) {
      const ssize_t put = WriteOnce(bytes.data() + done, bytes.size() - done);
      if (put > 0) {
        done += static_cast<std::size_t>(put);
        counters_.bytes_sent += static_cast<std::uint64_t>(put);
        continue;
      }
      if (put < 0 && errno == EINTR) {
        if (HangupSignalReceived()) hung_up_ = true;
        continue;
      }
      if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      hung_up_ = true;  // EPIPE, ECONNRESET, EIO: the far end is gone
    }
    return done;
  }

  int read_fd_;
  int write_fd_;
  LineKind kind_;
  LinkOptions options_;
  bool owns_fd_;
  WriteMode write_mode_ = WriteMode::kDirect;
  int writer_fd_ = -1;
  bool hung_up_ = false;
  std::string pending_;
  std::size_t pending_pos_ = 0;
  std::string unsent_;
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
  return std::make_unique<DescriptorLink>(read_fd, write_fd, kind, std::move(options), false);
}

std::optional<std::string> HandedOverLineProblem(int fd) {
  const std::string named = "descriptor " + std::to_string(fd);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return named + " is not open";
  if (S_ISSOCK(info.st_mode) || isatty(fd)) return std::nullopt;
  const char* kind = S_ISREG(info.st_mode)    ? "a regular file"
                     : S_ISFIFO(info.st_mode) ? "a pipe"
                     : S_ISDIR(info.st_mode)  ? "a directory"
                     : S_ISCHR(info.st_mode)  ? "a device that is no terminal"
                                              : "no connection";
  return named + " is not a socket or a terminal but " + kind;
}

std::unique_ptr<CallerLink> MakeSerialLink(const std::string& device_path, LinkOptions options,
                                           std::string* open_error) {
  const int fd = ::open(device_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (open_error != nullptr) *open_error = device_path + ": " + std::strerror(errno);
    return std::make_unique<DescriptorLink>(-1, -1, LineKind::kSerial, std::move(options), false);
  }
  if (open_error != nullptr) open_error->clear();
  return std::make_unique<DescriptorLink>(fd, fd, LineKind::kSerial, std::move(options), true);
}

}  // namespace platform
