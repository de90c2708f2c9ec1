#include "platform/console/terminal_keyboard.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace platform {
namespace {

using std::chrono::milliseconds;

// A pipe standing in for the terminal, and a clock that moves only when told.
class KeyboardOnPipe : public testing::Test {
 protected:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    keyboard_ = std::make_unique<TerminalKeyboard>(
        read_fd_, [this] { return now_; }, milliseconds{100});
  }
  void TearDown() override {
    keyboard_.reset();
    close(read_fd_);
    if (write_fd_ >= 0) close(write_fd_);
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(write_fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void HangUp() {
    close(write_fd_);
    write_fd_ = -1;
  }
  void Advance(int ms) { now_ += milliseconds{ms}; }

  int read_fd_ = -1;
  int write_fd_ = -1;
  std::chrono::steady_clock::time_point now_{};
  std::unique_ptr<TerminalKeyboard> keyboard_;
};

TEST_F(KeyboardOnPipe, ReadKeyGivesExtendedKeysInTwoHalves) {
  EXPECT_FALSE(keyboard_->RawMode());  // a pipe is no terminal
  EXPECT_FALSE(keyboard_->KeyWaiting());
  Send("a\x1b[A\x1b[6;5~");
  ASSERT_TRUE(keyboard_->KeyWaiting());
  EXPECT_EQ(keyboard_->ReadKey(), 'a');
  EXPECT_EQ(keyboard_->ReadKey(), 0);
  EXPECT_TRUE(keyboard_->KeyWaiting());  // the scan code half is still there
  EXPECT_EQ(keyboard_->ReadKey(), scan::kUp);
  EXPECT_EQ(keyboard_->ReadKey(), 0);
  EXPECT_EQ(keyboard_->ReadKey(), scan::kCtrlPgDn);
  EXPECT_FALSE(keyboard_->KeyWaiting());
}

TEST_F(KeyboardOnPipe, ReadBiosKeyGivesWholeKeysAndPicksUpAHalfReadOne) {
  Send("\x1bOP\x1b[1;2P");
  EXPECT_EQ(keyboard_->ReadBiosKey(), ExtendedKey(scan::kF1));
  EXPECT_EQ(keyboard_->ReadKey(), 0);
  EXPECT_EQ(keyboard_->ReadBiosKey(), ExtendedKey(scan::kShiftF1));
}

TEST_F(KeyboardOnPipe, LoneEscWaitsExactlyTheEscapeDelay) {
  Send("\x1b");
  EXPECT_FALSE(keyboard_->KeyWaiting());
  EXPECT_EQ(keyboard_->TimeToEscapeTimeout(), milliseconds{100});
  Advance(99);
  EXPECT_FALSE(keyboard_->KeyWaiting());
  EXPECT_EQ(keyboard_->TimeToEscapeTimeout(), milliseconds{1});
  Advance(1);
  ASSERT_TRUE(keyboard_->KeyWaiting());
  EXPECT_EQ(keyboard_->ReadKey(), 27);
  EXPECT_FALSE(keyboard_->TimeToEscapeTimeout().has_value());
}

TEST_F(KeyboardOnPipe, TheRestOfASequenceWithinTheDelayCompletesIt) {
  Send("\x1b");
  EXPECT_FALSE(keyboard_->KeyWaiting());
  Advance(99);
  Send("[B");
  ASSERT_TRUE(keyboard_->KeyWaiting());
  EXPECT_EQ(keyboard_->ReadBiosKey(), ExtendedKey(scan::kDown));
}

TEST_F(KeyboardOnPipe, TheDelayCountsFromTheLastByte) {
  Send("\x1b[");
  EXPECT_FALSE(keyboard_->KeyWaiting());
  Advance(60);
  Send("1");
  EXPECT_FALSE(keyboard_->KeyWaiting());
  Advance(60);  // 120 since the ESC, 60 since the last byte
  EXPECT_FALSE(keyboard_->KeyWaiting());
  Send("5");
  EXPECT_FALSE(keyboard_->KeyWaiting());  // a byte counts from when it is read
  Advance(99);
  EXPECT_FALSE(keyboard_->KeyWaiting());
  Advance(1);
  // The begun sequence is dropped, not given as Esc.
  EXPECT_FALSE(keyboard_->KeyWaiting());
  EXPECT_FALSE(keyboard_->TimeToEscapeTimeout().has_value());
  Send("~x");  // what was left of it now counts as typed characters
  EXPECT_EQ(keyboard_->ReadKey(), '~');
  EXPECT_EQ(keyboard_->ReadKey(), 'x');
}

TEST_F(KeyboardOnPipe, KeysTypedAheadAreKeptInOrder) {
  std::string typed;
  for (int i = 0; i < 500; ++i) typed += "\x1b[D" + std::string(1, static_cast<char>('a' + i % 26));
  Send(typed);
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(keyboard_->ReadBiosKey(), ExtendedKey(scan::kLeft)) << i;
    ASSERT_EQ(keyboard_->ReadKey(), 'a' + i % 26) << i;
  }
  EXPECT_FALSE(keyboard_->KeyWaiting());
}

TEST_F(KeyboardOnPipe, EndOfInputGivesTheHeldEscAndThenNeverWaits) {
  Send("q\x1b");
  HangUp();
  EXPECT_EQ(keyboard_->ReadKey(), 'q');
  EXPECT_FALSE(keyboard_->InputEnded());
  EXPECT_EQ(keyboard_->ReadKey(), 27);  // no byte can follow: the ESC is settled at once
  EXPECT_TRUE(keyboard_->InputEnded());
  EXPECT_FALSE(keyboard_->KeyWaiting());
  EXPECT_EQ(keyboard_->ReadBiosKey(), (BiosKey{27, scan::kEsc}));
}

TEST_F(KeyboardOnPipe, AfterCloseNothingIsRead) {
  Send("abc");
  keyboard_->Close();
  EXPECT_FALSE(keyboard_->KeyWaiting());
  EXPECT_TRUE(keyboard_->InputEnded());
  EXPECT_EQ(keyboard_->ReadKey(), 27);
  keyboard_->Close();
}

TEST(TerminalKeyboard, PutsATerminalIntoRawModeAndBackAsItWas) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  {
    TerminalKeyboard keyboard(slave);
    EXPECT_TRUE(keyboard.RawMode());
    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag, before.c_oflag);  // output processing is left alone
    // Ctrl-C and CR arrive as bytes of their own.
    ASSERT_EQ(write(master, "\x03\r", 2), 2);
    EXPECT_EQ(keyboard.ReadBiosKey(), (BiosKey{3, 0x2E}));
    EXPECT_EQ(keyboard.ReadBiosKey(), (BiosKey{13, scan::kEnter}));
  }
  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  close(slave);
  close(master);
}

// Keys typed while a child program had the terminal were the child's: they
// are gone when the keyboard takes the terminal back.
TEST(TerminalKeyboard, KeysTypedWhileSuspendedAreDroppedAtResume) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    TerminalKeyboard keyboard(slave);
    ASSERT_EQ(write(master, "a", 1), 1);
    EXPECT_TRUE(keyboard.KeyWaiting());
    keyboard.Suspend();
    ASSERT_EQ(write(master, "t\r", 2), 2);
    // A pseudo-terminal passes the bytes on in the kernel's own time: the
    // line is there once the terminal reports it readable.
    pollfd ready{slave, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1);
    keyboard.Resume();
    ASSERT_EQ(write(master, "x", 1), 1);
    EXPECT_EQ(keyboard.ReadBiosKey().ch, 'a') << "typed before the child";
    EXPECT_EQ(keyboard.ReadBiosKey().ch, 'x');
    EXPECT_FALSE(keyboard.KeyWaiting());
  }
  close(slave);
  close(master);
}

TEST(NoKeyboard, NeverHasAKeyAndNeverWaits) {
  NoKeyboard keyboard;
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_TRUE(keyboard.InputEnded());
  EXPECT_EQ(keyboard.ReadKey(), 27);
}

TEST(QueuedKeyboard, HandsOutItsKeysTheBiosWay) {
  QueuedKeyboard keyboard{ExtendedKey(scan::kF1)};
  keyboard.Type("a\r");
  EXPECT_TRUE(keyboard.KeyWaiting());
  EXPECT_EQ(keyboard.ReadKey(), 0);
  EXPECT_EQ(keyboard.ReadKey(), scan::kF1);
  EXPECT_EQ(keyboard.ReadBiosKey(), (BiosKey{'a', 0x1E}));
  EXPECT_EQ(keyboard.ReadBiosKey(), (BiosKey{13, scan::kEnter}));
  EXPECT_FALSE(keyboard.KeyWaiting());
  EXPECT_TRUE(keyboard.InputEnded());
}

}  // namespace
}  // namespace platform
