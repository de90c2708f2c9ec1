// The caller's line.
//
// CallerLink is the set of operations the door uses for the remote side, in
// place of a serial driver: open, close, send, receive, peek, and the carrier
// test. The door calls them only outside local mode and tests the carrier
// after each; the link itself only reports.
//
// Three kinds of line stand behind it:
//   - a descriptor handed over by the BBS (a socket, or a terminal such as a
//     pty), or the door's standard input and output (inetd, stdio doors);
//   - a serial device, whose carrier is the modem's DCD line.
// Each Send hands the whole string to the kernel in one write (more only when
// the kernel takes less), and returns when every byte is taken, the way a
// transmit-with-wait does. Every write is non-blocking: when the line takes
// no more bytes (a caller who stopped reading, a full window), the send waits
// for room with poll in slices, and before each slice asks its caller whether
// to go on waiting, so a far end that never reads cannot hold the door. The
// link's own bytes (telnet answers) never wait: what the kernel does not take
// goes out ahead of the next send. A hang-up is noticed the way door kits notice it:
// a read of 0 bytes, POLLHUP/POLLRDHUP/POLLERR on the descriptor, EPIPE or
// ECONNRESET on a send (SIGPIPE never kills the door), SIGHUP, or a lost DCD
// line. Once noticed, a hang-up is final.
//
// Descriptors handed over are never closed by the link; opening a terminal
// line puts it into raw byte mode and closing gives back the settings found.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct pollfd;

namespace platform {

// What the line has done so far, for measurements.
struct LinkCounters {
  std::uint64_t write_calls = 0;  // write system calls made by Send
  std::uint64_t bytes_sent = 0;   // bytes handed to the kernel, telnet doubling included
};

// How a send ended.
enum class SendOutcome : std::uint8_t {
  kSent,     // the kernel took every byte
  kHungUp,   // the line is gone (now or before)
  kGivenUp,  // the line took no more bytes and the wait check said stop; the rest is dropped
};

// Asked by a send each time the line takes no more bytes, before it waits up
// to kSendWaitSliceMs for room: true to wait, false to give the rest up.
using SendWaitCheck = std::function<bool()>;
inline constexpr int kSendWaitSliceMs = 50;

class CallerLink {
 public:
  virtual ~CallerLink() = default;

  // Puts the line into door mode (raw bytes; telnet negotiation in telnet mode).
  virtual void Open() = 0;
  // Gives the line back as Open found it. The descriptor stays open.
  virtual void Close() = 0;
  // Sends every byte of the string; returns when the kernel has taken them,
  // the line has hung up or `keep_waiting` gave the wait for room up.
  virtual SendOutcome Send(std::string_view bytes, const SendWaitCheck& keep_waiting) = 0;
  // True when a data byte can be received without waiting.
  virtual bool ByteWaiting() = 0;
  // Waits up to timeout_ms milliseconds for a data byte; true when one waits.
  // Returns early, false, when the line hangs up.
  virtual bool WaitForByte(int timeout_ms) = 0;
  // Takes one data byte, waiting for it; 0 once the line has hung up.
  virtual std::uint8_t ReceiveByte() = 0;
  // False once the line has hung up.
  virtual bool CarrierPresent() = 0;

  virtual LinkCounters counters() const = 0;

  // The descriptors the line is read from and written to, for a child
  // program that talks to the caller itself; -1 when the line has none.
  virtual int ReadFd() const { return -1; }
  virtual int WriteFd() const { return -1; }
};

// How a send waits for room on a full line: called as poll(2) is, with the
// line's descriptors and a slice of kSendWaitSliceMs. Empty means poll(2)
// itself; a test gives one that polls without waiting, so that the slices it
// counts pass at once and what the line does is still seen.
using RoomPoll = std::function<int(::pollfd* fds, unsigned long count, int timeout_ms)>;

struct LinkOptions {
  bool telnet = false;           // the far end is a telnet client
  RoomPoll room_poll = nullptr;  // the wait for room; empty: poll(2)
};

// A line on descriptors the door was given: read_fd and write_fd may be the
// same (a socket or a terminal handed over) or differ (standard input and
// output). The kind of line is found with fstat.
std::unique_ptr<CallerLink> MakeDescriptorLink(int read_fd, int write_fd, LinkOptions options);

// Why the descriptor `fd` cannot be a caller's connection handed over by a
// BBS ("descriptor 5 is not open", "descriptor 5 is not a socket or a
// terminal but a regular file"); nothing when it is a socket or a terminal.
std::optional<std::string> HandedOverLineProblem(int fd);

// A serial device. It is opened at once (without waiting for the carrier) and
// stays open until the link is destroyed, so that closing the port around a
// child program does not drop the modem's DTR. Open puts the line into raw
// byte mode without changing its speed, framing or flow control. When the
// device cannot be opened the link has no carrier; open_error tells why.
std::unique_ptr<CallerLink> MakeSerialLink(const std::string& device_path, LinkOptions options,
                                           std::string* open_error = nullptr);

// Makes SIGPIPE harmless and SIGHUP a hang-up of the line. Both get handlers
// rather than SIG_IGN, so child programs start with the default actions.
// Called by the link factories; safe to call more than once.
void InstallLineSignalHandlers();

// True once a SIGHUP has arrived.
bool HangupSignalReceived();

}  // namespace platform
