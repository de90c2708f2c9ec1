#include "platform/link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/link_telnet.h"
#include "testsupport/scripted_caller.h"

namespace platform {
namespace {

// Reads what has arrived on fd, waiting up to timeout_ms for the first byte.
std::string Drain(int fd, int timeout_ms = 1000) {
  std::string out;
  pollfd p{fd, POLLIN, 0};
  // Once something has come, a gap of 50 ms ends the reading, so text sent in several pieces is
  // joined. An empty result means that nothing came in time or that the other end is gone.
  while (poll(&p, 1, out.empty() ? timeout_ms : 50) > 0 && (p.revents & POLLIN) != 0) {
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<std::size_t>(got));
  }
  return out;
}

void WriteString(int fd, const std::string& s) {
  // A failed ASSERT leaves only this helper, not the test that called it: the failure is recorded
  // and the test runs on.
  ASSERT_EQ(::write(fd, s.data(), s.size()), ssize_t(s.size()));
}

class SocketLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    for (int fd : fds_) {
      if (fd >= 0) ::close(fd);
    }
  }
  void ClosePeer() {
    ::close(fds_[1]);
    // The -1 keeps TearDown() from closing the number a second time, when it might already belong
    // to another file.
    fds_[1] = -1;
  }
  int door_fd() const { return fds_[0]; }
  int caller_fd() const { return fds_[1]; }

  int fds_[2] = {-1, -1};
};

TEST_F(SocketLinkTest, SendsEachStringInOneWriteAndBytesUnchanged) {
  auto link = MakeDescriptorLink(door_fd(), door_fd(), {});
  link->Open();
  // 6 + 2000 + 3 = 2009 bytes must leave in a single write. The 0xFF and the CR LF show that
  // nothing is doubled or translated without telnet mode.
  const std::string screen = std::string("\x1b[1;1H") + std::string(2000, '\xDB') + "\xFF\r\n";
  link->Send(screen, {});
  // An empty string must not reach the descriptor: the count of write calls below stays at 1.
  link->Send("", {});
  EXPECT_EQ(link->counters().write_calls, 1u);
  EXPECT_EQ(link->counters().bytes_sent, screen.size());
  EXPECT_EQ(Drain(caller_fd()), screen);
  EXPECT_TRUE(link->CarrierPresent());
}

TEST_F(SocketLinkTest, ReceivesBytesUnchangedAndPeeksWithoutTaking) {
  auto link = MakeDescriptorLink(door_fd(), door_fd(), {});
  EXPECT_FALSE(link->ByteWaiting());
  // The length is given because the literal holds a zero byte; without it the string would end
  // after the CR.
  WriteString(caller_fd(), std::string("\xFF\r\0a", 4));
  EXPECT_TRUE(link->WaitForByte(1000));
  EXPECT_TRUE(link->ByteWaiting());
  EXPECT_EQ(link->ReceiveByte(), 0xFF);
  EXPECT_EQ(link->ReceiveByte(), '\r');
  EXPECT_EQ(link->ReceiveByte(), 0);
  EXPECT_EQ(link->ReceiveByte(), 'a');
  EXPECT_FALSE(link->ByteWaiting());
  EXPECT_TRUE(link->CarrierPresent());
}

TEST_F(SocketLinkTest, PeerClosingIsAHangup) {
  auto link = MakeDescriptorLink(door_fd(), door_fd(), {});
  EXPECT_TRUE(link->CarrierPresent());
  ClosePeer();
  EXPECT_FALSE(link->CarrierPresent());
  EXPECT_FALSE(link->ByteWaiting());
  EXPECT_FALSE(link->WaitForByte(10));
  // After a hang-up a receive gives 0 instead of blocking. Zero is also a valid data byte, so only
  // CarrierPresent() tells the two apart.
  EXPECT_EQ(link->ReceiveByte(), 0);
}

// By default SIGPIPE would end the whole test program here, so reaching the last line is part of
// the check.
TEST_F(SocketLinkTest, SendingToAClosedPeerNeitherKillsNorBlocks) {
  auto link = MakeDescriptorLink(door_fd(), door_fd(), {});
  ClosePeer();
  link->Send("hello", {});  // EPIPE, not SIGPIPE
  link->Send("again", {});
  EXPECT_FALSE(link->CarrierPresent());
}

TEST_F(SocketLinkTest, AReadOfZeroBytesIsAHangup) {
  auto link = MakeDescriptorLink(door_fd(), door_fd(), {});
  WriteString(caller_fd(), "k");
  // Closes only the caller's sending direction. The door could still write, so the hang-up has to
  // be learned from the end of its input.
  shutdown(caller_fd(), SHUT_WR);
  // The key that came before the hang-up may or may not be seen; the hang-up is.
  while (link->ByteWaiting()) link->ReceiveByte();
  EXPECT_FALSE(link->CarrierPresent());
}

TEST_F(SocketLinkTest, TelnetModeNegotiatesFiltersAndDoubles) {
  auto link = MakeDescriptorLink(door_fd(), door_fd(), {.telnet = true});
  link->Open();
  using namespace telnet;
  EXPECT_EQ(Drain(caller_fd()), std::string({char(kIac), char(kWill), char(kOptionEcho), char(kIac), char(kWill),
                                             char(kOptionSuppressGoAhead)}));
  link->Open();  // reopened after a child program: no second request
  link->Send("\xFF!", {});
  EXPECT_EQ(Drain(caller_fd()), "\xFF\xFF!");

  // Only negotiation arrives: nothing for the door, and the refusal goes back.
  WriteString(caller_fd(), std::string({char(kIac), char(kDo), char(kOptionEcho), char(kIac), char(kWill), 31}));
  // The wait itself has to read and answer the negotiation, since no other link call runs before
  // the drain. It returns false although bytes arrived, because none of them is data for the door.
  // DO ECHO only confirms the opening request and gets no answer; WILL 31 is refused.
  EXPECT_FALSE(link->WaitForByte(50));
  EXPECT_EQ(Drain(caller_fd()), std::string({char(kIac), char(kDont), 31}));

  // Five bytes become three keys: CR NUL is one Enter, then x, then CR LF is one Enter.
  WriteString(caller_fd(), std::string("\r\0x\r\n", 5));
  EXPECT_TRUE(link->WaitForByte(1000));
  std::string keys;
  while (link->ByteWaiting()) keys.push_back(static_cast<char>(link->ReceiveByte()));
  EXPECT_EQ(keys, "\rx\r");
}

TEST(TerminalLinkTest, RawModeWhileOpenAndHangupWhenTheMasterCloses) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  // Makes sure the terminal starts in line mode; otherwise finding ICANON off later would prove
  // nothing.
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  {
    auto link = MakeDescriptorLink(slave, slave, {});
    link->Open();
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    // With ISIG left on, the terminal would take the 0x03 sent below as its interrupt character
    // instead of passing it on.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&before));

    // Bytes pass unchanged both ways: no CR/LF translation, no echo.
    WriteString(master, "\r\x03");
    EXPECT_TRUE(link->WaitForByte(1000));
    EXPECT_EQ(link->ReceiveByte(), '\r');
    EXPECT_TRUE(link->WaitForByte(1000));
    EXPECT_EQ(link->ReceiveByte(), 0x03);
    // With output processing on, a terminal commonly turns the LF into CR LF, and the master would
    // read four bytes instead of three.
    link->Send("a\nb", {});
    EXPECT_EQ(Drain(master), "a\nb");

    link->Close();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);

    // Close() has given back the terminal modes, yet the link can still be asked about the carrier
    // and notices the master closing.
    EXPECT_TRUE(link->CarrierPresent());
    ::close(master);
    EXPECT_FALSE(link->CarrierPresent());
  }
  ::close(slave);
}

// A child stands in for a door run with its standard input and output as the
// line: it reports on its exit code what the link saw.
TEST(StdioLinkTest, DescriptorZeroIsALineAndItsHangupIsSeen) {
  int to_door[2];
  int from_door[2];
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(from_door), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(to_door[0], 0);
    dup2(from_door[1], 1);
    // The child has to drop its copy of to_door[1] in particular. While any process holds a
    // writing end, the pipe reports no end of input, and the child would be keeping its own line
    // alive.
    for (int fd : {to_door[0], to_door[1], from_door[0], from_door[1]}) ::close(fd);
    auto link = MakeDescriptorLink(0, 1, {});
    link->Open();
    // Code 2 means the key did not arrive. _exit() leaves without running the exit handlers and
    // buffer flushes that the child inherited from the test program.
    if (!link->WaitForByte(5000) || link->ReceiveByte() != 'k') _exit(2);
    link->Send("ok", {});
    while (link->CarrierPresent()) link->WaitForByte(100);
    // Reached only when the link reports the hang-up. If it never did, the child would loop on and
    // the parent would stay in waitpid().
    _exit(0);
  }
  ::close(to_door[0]);
  ::close(from_door[1]);
  WriteString(to_door[1], "k");
  // The child still holds its output open, so this drain ends by the quiet gap and not by end of
  // file. The close that follows removes the last writer of the child's input, which is the
  // hang-up.
  EXPECT_EQ(Drain(from_door[0]), "ok");
  ::close(to_door[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(from_door[0]);
}

TEST(StdioLinkTest, ReaderOfTheOutputGoneIsAHangupWithoutSigpipe) {
  int to_door[2];
  int from_door[2];
  ASSERT_EQ(pipe(to_door), 0);
  ASSERT_EQ(pipe(from_door), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(to_door[0], 0);
    dup2(from_door[1], 1);
    // Closing from_door[0] here matters as much as in the parent: a reading end left in the child
    // would let its write succeed.
    for (int fd : {to_door[0], to_door[1], from_door[0], from_door[1]}) ::close(fd);
    // Wait until the parent has closed its reading end.
    char byte = 0;
    // The parent sends this byte only after closing its reading end, so once it arrives no reader
    // is left.
    if (::read(0, &byte, 1) != 1) _exit(2);
    auto link = MakeDescriptorLink(0, 1, {});
    link->Send("lost", {});
    // The parent still holds to_door[1], so the input has not ended and the loss can only show on
    // the output side. Code 3 means the link still reports a carrier.
    _exit(link->CarrierPresent() ? 3 : 0);
  }
  ::close(to_door[0]);
  ::close(from_door[1]);
  ::close(from_door[0]);
  WriteString(to_door[1], "k");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(to_door[1]);
}

TEST(TerminalLinkTest, SighupIsAHangup) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto link = MakeDescriptorLink(slave, slave, {});
    link->Open();
    if (!link->CarrierPresent()) _exit(2);
    // The master is still open, so the signal alone must end the carrier. A signal that a
    // single-threaded process sends itself, if not blocked, is delivered before kill() returns, so
    // the next line already sees its effect. The default action would end the child, and WIFEXITED
    // below would be false.
    kill(getpid(), SIGHUP);
    _exit(link->CarrierPresent() ? 3 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ::close(master);
  ::close(slave);
}

TEST(SerialLinkTest, ADeviceThatCannotBeOpenedHasNoCarrier) {
  std::string error;
  // A failed open still gives a link and not a null pointer. The reason is left in error, and the
  // calls below must all return.
  auto link = MakeSerialLink("/nonexistent/ttyS9", {}, &error);
  EXPECT_NE(error.find("/nonexistent/ttyS9"), std::string::npos);
  link->Open();
  link->Send("x", {});
  EXPECT_FALSE(link->CarrierPresent());
  EXPECT_FALSE(link->ByteWaiting());
}

// A pty stands in for a serial device: no modem lines, so it counts as
// connected; raw mode keeps the framing and flow control it found.
TEST(SerialLinkTest, OpenKeepsFramingAndFlowControlAndCloseRestores) {
  int master = -1;
  int slave = -1;
  char name[128];
  // The serial link opens its device by path, so the slave's name is needed too. The test keeps
  // its own slave descriptor to read the modes before, during and after.
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  // Sets flow control and two stop bits so that the checks can tell whether they survive;
  // cfmakeraw() by itself would clear IXON.
  before.c_iflag |= IXON;
  before.c_cflag |= CSTOPB;
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0) << strerror(errno);
  // tcsetattr() succeeds if it could make any of the changes, so the modes are read back and what
  // the driver really took becomes the baseline.
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  {
    std::string error;
    auto link = MakeSerialLink(name, {}, &error);
    EXPECT_EQ(error, "");
    link->Open();
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(raw.c_cflag, before.c_cflag);
    EXPECT_NE(raw.c_iflag & IXON, 0u);
    EXPECT_TRUE(link->CarrierPresent());
    link->Send("AT", {});
    EXPECT_EQ(Drain(master), "AT");
    link->Close();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
  }
  ::close(master);
  ::close(slave);
}

// A line whose far end stops reading: a TCP connection with small buffers,
// a pty whose master is not read, a pipe nobody reads. The door's sends
// stall there once the kernel's buffers are full.
struct StalledLine {
  int door_read = -1;
  int door_write = -1;
  int peer = -1;        // the far end: read it to let the line move again
  int peer_input = -1;  // the door's input from the far end, when it is a separate pipe

  ~StalledLine() {
    // On TCP and the pty both door fields hold the same descriptor; without the comparison it
    // would be closed twice.
    if (door_write != door_read && door_write >= 0) ::close(door_write);
    for (int fd : {door_read, peer, peer_input}) {
      if (fd >= 0) ::close(fd);
    }
  }
  // On the pipe line the far end holds two descriptors, the reader of the output and the writer of
  // the input, and both have to go. The -1 values keep the destructor from closing them again.
  void ClosePeer() {
    ::close(peer);
    peer = -1;
    if (peer_input >= 0) ::close(peer_input);
    peer_input = -1;
  }
};

enum class StalledKind : unsigned char { kTcp, kPty, kPipe };

bool MakeStalledLine(StalledKind kind, StalledLine& line) {
  switch (kind) {
    case StalledKind::kTcp:
      if (!testsupport::MakeSmallBufferTcpConnection(line.door_read, line.peer)) return false;
      line.door_write = line.door_read;
      return true;
    case StalledKind::kPty:
      // The master side plays the caller and the slave side is the door's terminal.
      if (openpty(&line.peer, &line.door_read, nullptr, nullptr, nullptr) != 0) return false;
      line.door_write = line.door_read;
      return true;
    case StalledKind::kPipe: {
      // A pipe carries bytes one way only, so the line takes two: the door writes output[1] for
      // the peer at output[0], and reads input[0] from input[1].
      int output[2];
      int input[2];
      if (pipe(output) != 0 || pipe(input) != 0) return false;
      line.door_write = output[1];
      line.peer = output[0];
      line.door_read = input[0];
      line.peer_input = input[1];
      return true;
    }
  }
  return false;
}

const char* KindName(StalledKind kind) {
  switch (kind) {
    case StalledKind::kTcp:
      return "tcp";
    case StalledKind::kPty:
      return "pty";
    case StalledKind::kPipe:
      return "pipe";
  }
  return "?";
}

constexpr StalledKind kStalledKinds[] = {StalledKind::kTcp, StalledKind::kPty, StalledKind::kPipe};

// More than any of the lines buffers.
std::string ManyBytes() {
  // 1,048,576 bytes. Being letters only, they hold no 0xFF that telnet would double and no control
  // characters, and the repeating alphabet makes lost or swapped stretches show up.
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('A' + i % 26);
  return bytes;
}

// A wait for room that looks at the line without waiting: each slice the
// link asks for is written down and passes at once, and what the line does
// (room, a hang-up) is still seen by the real poll.
class CountedRoomWait {
 public:
  explicit CountedRoomWait(std::vector<std::string>* events = nullptr) : events_(events) {}

  RoomPoll Poller() {
    return [this](pollfd* fds, unsigned long count, int timeout_ms) {
      slices_.push_back(timeout_ms);
      if (events_ != nullptr) events_->push_back("wait " + std::to_string(timeout_ms));
      return ::poll(fds, count, 0);
    };
  }
  const std::vector<int>& slices() const { return slices_; }

 private:
  std::vector<std::string>* events_;
  std::vector<int> slices_;
};

TEST(StalledLineTest, ASendThatFindsNoRoomWaitsOnlyWhileItsCheckSaysSo) {
  const std::string bytes = ManyBytes();
  const std::string slice = "wait " + std::to_string(kSendWaitSliceMs);
  for (const StalledKind kind : kStalledKinds) {
    StalledLine line;
    ASSERT_TRUE(MakeStalledLine(kind, line)) << KindName(kind);
    const int flags_before = fcntl(line.door_write, F_GETFL);
    std::vector<std::string> events;
    CountedRoomWait room_wait(&events);
    auto link = MakeDescriptorLink(line.door_read, line.door_write, {.room_poll = room_wait.Poller()});
    link->Open();
    int asked = 0;
    EXPECT_EQ(link->Send(bytes,
                         [&] {
                           events.push_back("ask");
                           return ++asked < 3;
                         }),
              SendOutcome::kGivenUp)
        << KindName(kind);
    // Asked before each slice; two waits of a slice each, then the answer no.
    EXPECT_EQ(events, (std::vector<std::string>{"ask", slice, "ask", slice, "ask"})) << KindName(kind);
    EXPECT_GT(link->counters().bytes_sent, 0u) << KindName(kind);
    EXPECT_LT(link->counters().bytes_sent, bytes.size()) << KindName(kind);
    EXPECT_TRUE(link->CarrierPresent()) << KindName(kind);
    // The descriptor the BBS shares with the door keeps its blocking mode.
    EXPECT_EQ(fcntl(line.door_write, F_GETFL), flags_before) << KindName(kind);
    link->Close();
  }
}

TEST(StalledLineTest, AStallThatEndsDeliversEveryByteInOrder) {
  const std::string bytes = ManyBytes();
  for (const StalledKind kind : kStalledKinds) {
    StalledLine line;
    ASSERT_TRUE(MakeStalledLine(kind, line)) << KindName(kind);
    auto link = MakeDescriptorLink(line.door_read, line.door_write, {});
    link->Open();  // raw mode on the pty: the bytes pass unchanged
    std::string received;
    std::thread reader;
    // The far end starts reading once the send has had to wait.
    const SendOutcome outcome = link->Send(bytes, [&] {
      // joinable() is false until the thread has been started, so repeated calls of the check
      // start one reader only. The check answers yes each time, so the send is never given up from
      // here.
      if (!reader.joinable()) {
        reader = std::thread([&] {
          while (received.size() < bytes.size()) {
            char buffer[65536];
            const ssize_t got = ::read(line.peer, buffer, sizeof buffer);
            if (got <= 0) break;
            received.append(buffer, static_cast<std::size_t>(got));
          }
        });
      }
      return true;
    });
    // Send() returning means that the kernel took the last byte, not that the far end has read it;
    // received may be looked at only after the join. The test for joinable() covers a send that
    // never had to wait.
    if (reader.joinable()) reader.join();
    EXPECT_EQ(outcome, SendOutcome::kSent) << KindName(kind);
    // A plain comparison keeps a megabyte of text out of the failure message.
    EXPECT_TRUE(received == bytes) << KindName(kind) << ": " << received.size() << " bytes";
    link->Close();
  }
}

TEST(StalledLineTest, TheFarEndGoingDuringAStallIsAHangup) {
  const std::string bytes = ManyBytes();
  for (const StalledKind kind : kStalledKinds) {
    StalledLine line;
    ASSERT_TRUE(MakeStalledLine(kind, line)) << KindName(kind);
    auto link = MakeDescriptorLink(line.door_read, line.door_write, {});
    link->Open();
    int asked = 0;
    const SendOutcome outcome = link->Send(bytes, [&] {
      if (++asked == 2) line.ClosePeer();
      return asked < 50;
    });
    EXPECT_EQ(outcome, SendOutcome::kHungUp) << KindName(kind);
    // The wait after the close sees it: the check is not asked again.
    EXPECT_EQ(asked, 2) << KindName(kind);
    EXPECT_FALSE(link->CarrierPresent()) << KindName(kind);
  }
}

// The telnet answers are the link's own bytes: a full line never holds a
// read up; they go out ahead of the next send. A pipe nobody reads stays
// exactly as full as the send left it, so there the answer is seen held back;
// a TCP line may have room again for a few bytes once the send gave up.
TEST(StalledLineTest, TelnetAnswersNeverWaitAndGoOutFirstLater) {
  struct Case {
    StalledKind kind;
    bool stays_full;
  };
  for (const Case& c : {Case{StalledKind::kTcp, false}, Case{StalledKind::kPipe, true}}) {
    StalledLine line;
    ASSERT_TRUE(MakeStalledLine(c.kind, line)) << KindName(c.kind);
    CountedRoomWait room_wait;
    auto link = MakeDescriptorLink(line.door_read, line.door_write, {.telnet = true, .room_poll = room_wait.Poller()});
    link->Open();
    const std::string bytes = ManyBytes();
    ASSERT_EQ(link->Send(bytes, {}), SendOutcome::kGivenUp) << KindName(c.kind);
    const std::uint64_t sent = link->counters().bytes_sent;
    using namespace telnet;
    WriteString(line.peer_input >= 0 ? line.peer_input : line.peer, std::string({char(kIac), char(kWill), 31, 'k'}));
    // The bytes are there already: the bound only keeps a broken link from hanging the test.
    ASSERT_TRUE(link->WaitForByte(5000)) << KindName(c.kind);
    EXPECT_EQ(link->ReceiveByte(), 'k') << KindName(c.kind);
    // Neither the answer nor the send without a check waited for room.
    EXPECT_TRUE(room_wait.slices().empty()) << KindName(c.kind) << ": " << room_wait.slices().size() << " waits";
    if (c.stays_full) {
      EXPECT_EQ(link->counters().bytes_sent, sent) << KindName(c.kind) << ": the answer went out";
    }
    std::string received;
    while (received.size() < sent) {
      const std::string got = Drain(line.peer, 1000);
      if (got.empty()) break;
      received += got;
    }
    ASSERT_EQ(link->Send("x", {}), SendOutcome::kSent) << KindName(c.kind);
    received += Drain(line.peer);
    ASSERT_GE(received.size(), 4u) << KindName(c.kind);
    EXPECT_EQ(received.substr(received.size() - 4), std::string({char(kIac), char(kDont), 31, 'x'}))
        << KindName(c.kind);
    EXPECT_TRUE(room_wait.slices().empty()) << KindName(c.kind);
  }
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// What a BBS may hand over as the caller's connection, and what it may not.
TEST(HandedOverLineProblem, OnlyASocketOrATerminalIsAConnection) {
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const int file = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  const int closed = ::dup(file);
  ::close(closed);

  EXPECT_EQ(HandedOverLineProblem(sockets[0]), std::nullopt);
  EXPECT_EQ(HandedOverLineProblem(slave), std::nullopt);
  EXPECT_EQ(HandedOverLineProblem(closed), "descriptor " + std::to_string(closed) + " is not open");
  EXPECT_EQ(HandedOverLineProblem(file),
            "descriptor " + std::to_string(file) + " is not a socket or a terminal but a regular file");
  EXPECT_EQ(HandedOverLineProblem(pipe_fds[0]),
            "descriptor " + std::to_string(pipe_fds[0]) + " is not a socket or a terminal but a pipe");
  for (const int fd : {sockets[0], sockets[1], master, slave, pipe_fds[0], pipe_fds[1], file}) ::close(fd);
}

}  // namespace
}  // namespace platform
