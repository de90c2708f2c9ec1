#include "platform/screen_share_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/local_socket.h"
#include "platform/testing/screen_watcher.h"
#include "testsupport/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::ScreenWatcher;

class ScreenShareServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Listen(ScreenShareOptions{})); }

  bool Listen(ScreenShareOptions options) {
    options.ticks = [this] { return ticks_; };
    server_ = std::make_unique<ScreenShareServer>(screen_, std::move(options));
    std::string error;
    return server_->Listen(path_, &error);
  }

  // Draws something new on a few rows.
  void Draw(int step) {
    const std::string text = "step " + std::to_string(step);
    screen_.DirectWrite(1, 1 + step % 24, text, static_cast<std::uint8_t>(0x10 + step % 0x70));
    screen_.PutCell(80, 25, static_cast<std::uint8_t>('0' + step % 10), 0x70);
    screen_.MoveCursor(1 + step % 80, 1 + step % 25);
  }

  testsupport::ScratchDir dir_{"screen-share"};
  std::string path_ = (dir_.path() / "kelvane.sock").string();
  TextScreen screen_;
  std::uint32_t ticks_ = 0;
  std::unique_ptr<ScreenShareServer> server_;
};

TEST_F(ScreenShareServerTest, EveryWatcherSeesTheScreenAfterEachStep) {
  screen_.Write("Hello\a");
  ScreenWatcher first(path_);
  ScreenWatcher second(path_);
  ASSERT_TRUE(first.ok() && second.ok());
  server_->Serve();
  ASSERT_EQ(server_->WatcherCount(), 2u);
  for (ScreenWatcher* watcher : {&first, &second}) {
    ASSERT_TRUE(watcher->ReadAvailable());
    EXPECT_TRUE(watcher->viewer().greeted());
    EXPECT_TRUE(watcher->SameAs(screen_));
  }
  for (int step = 1; step <= 30; ++step) {
    Draw(step);
    if (step == 10) screen_.SetCursorVisible(false);
    server_->Serve();
    for (ScreenWatcher* watcher : {&first, &second}) {
      ASSERT_TRUE(watcher->ReadAvailable());
      ASSERT_TRUE(watcher->SameAs(screen_)) << "step " << step;
    }
  }
  // A whole screen first, then only the rows that changed.
  EXPECT_EQ(first.types()[1], ShareMessageType::kScreen);
  EXPECT_EQ(first.types().back(), ShareMessageType::kRows);
  // Nothing changed: nothing sent.
  const std::size_t messages = first.types().size();
  server_->Serve();
  ASSERT_TRUE(first.ReadAvailable());
  EXPECT_EQ(first.types().size(), messages);
}

TEST_F(ScreenShareServerTest, KeysComeInTheOrderTheyWereTyped) {
  ScreenWatcher first(path_);
  ScreenWatcher second(path_);
  server_->Serve();
  first.SendKey({0, scan::kPgUp});
  first.SendKey({'a', 0x1E});
  server_->ReadKeys();
  second.SendKey({0, scan::kAltC});
  server_->ReadKeys();
  ASSERT_TRUE(server_->KeyWaiting());
  EXPECT_EQ(server_->TakeKey(), (BiosKey{0, scan::kPgUp}));
  EXPECT_EQ(server_->TakeKey(), (BiosKey{'a', 0x1E}));
  EXPECT_EQ(server_->TakeKey(), (BiosKey{0, scan::kAltC}));
  EXPECT_FALSE(server_->KeyWaiting());
  EXPECT_EQ(server_->TakeKey().ch, 27);
}

TEST_F(ScreenShareServerTest, DroppedKeysAreGoneAndLaterOnesCome) {
  ScreenWatcher watcher(path_);
  server_->Serve();
  watcher.SendKey({'a', 0x1E});
  server_->ReadKeys();
  watcher.SendKey({'t', 0x14});
  server_->DropKeys();
  EXPECT_FALSE(server_->KeyWaiting()) << "the key read before and the one still in the socket";
  watcher.SendKey({0, scan::kAltC});
  server_->ReadKeys();
  EXPECT_EQ(server_->TakeKey(), (BiosKey{0, scan::kAltC}));
  EXPECT_EQ(server_->WatcherCount(), 1u);
}

TEST_F(ScreenShareServerTest, AWatcherThatFallsBehindCatchesUpWithOneWholeScreen) {
  ScreenWatcher slow(path_, 4096);
  ScreenWatcher quick(path_);
  server_->Serve();
  // The slow watcher reads nothing while the screen changes far more than
  // its socket holds; the server goes on all the same.
  for (int step = 0; step < 2000; ++step) {
    for (int row = 1; row <= 24; ++row) screen_.DirectWrite(1, row, std::to_string(step * 100 + row), 0x07);
    server_->Serve();
    ASSERT_TRUE(quick.ReadAvailable());
  }
  EXPECT_TRUE(quick.SameAs(screen_));
  EXPECT_EQ(server_->WatcherCount(), 2u);

  // Reading again, it is brought up to date; the message that does it is a
  // whole screen.
  for (int round = 0; round < 100 && !slow.SameAs(screen_); ++round) {
    ASSERT_TRUE(slow.ReadAvailable());
    server_->Serve();
    ASSERT_TRUE(slow.ReadAvailable());
  }
  EXPECT_TRUE(slow.SameAs(screen_));
  EXPECT_EQ(slow.types().back(), ShareMessageType::kScreen);
  // Far fewer messages than steps reached it.
  EXPECT_LT(slow.types().size(), 1000u);
}

TEST_F(ScreenShareServerTest, AWatcherThatStopsReadingIsDroppedAfterTheBound) {
  ScreenShareOptions options;
  options.stall_limit_ticks = 50;
  ASSERT_TRUE(Listen(options));
  ScreenWatcher stuck(path_, 4096);
  ScreenWatcher reading(path_);
  // Far more than its socket holds, while no time passes.
  int step = 0;
  for (; step < 1000; ++step) {
    Draw(step);
    server_->Serve();
    ASSERT_TRUE(reading.ReadAvailable());
  }
  ASSERT_EQ(server_->WatcherCount(), 2u);
  for (int tick = 0; tick < 50; ++tick) {
    ++ticks_;
    Draw(++step);
    server_->Serve();
    ASSERT_TRUE(reading.ReadAvailable());
  }
  EXPECT_EQ(server_->WatcherCount(), 2u) << "dropped before the bound";
  ++ticks_;
  Draw(++step);
  server_->Serve();
  EXPECT_EQ(server_->WatcherCount(), 1u);
  ASSERT_TRUE(reading.ReadAvailable());
  EXPECT_TRUE(reading.SameAs(screen_));
}

TEST_F(ScreenShareServerTest, APeerThatSpeaksSomethingElseIsDisconnected) {
  const LocalConnection peer = ConnectToLocalSocket(path_);
  ASSERT_GE(peer.fd, 0);
  server_->Serve();
  ASSERT_EQ(server_->WatcherCount(), 1u);
  const std::string junk = "GET / HTTP/1.0\r\n\r\n";
  ASSERT_EQ(::send(peer.fd, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));
  server_->Serve();
  EXPECT_EQ(server_->WatcherCount(), 0u);
  EXPECT_FALSE(server_->KeyWaiting());
  ::close(peer.fd);
}

TEST_F(ScreenShareServerTest, OneWatcherTooManyIsRefused) {
  ScreenShareOptions options;
  options.max_watchers = 1;
  ASSERT_TRUE(Listen(options));
  ScreenWatcher first(path_);
  ScreenWatcher second(path_);
  server_->Serve();
  ASSERT_TRUE(first.ReadAvailable());
  EXPECT_FALSE(second.ReadAvailable());
  ASSERT_TRUE(second.viewer().refusal().has_value());
  EXPECT_EQ(server_->WatcherCount(), 1u);
}

TEST_F(ScreenShareServerTest, AnotherUserIsRefusedAndTheServerGoesOn) {
  if (::geteuid() == 0) {
    // Root may always watch, so the other user is a child that drops to
    // nobody; the socket is opened up so that it can even connect.
    fs::permissions(dir_.path(), fs::perms::all);
    ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
    // Two pipes take turns: the child says when it has connected, the
    // parent when it has served, and the refusal is then in the child's
    // socket, since the server's send has returned.
    int connected[2] = {-1, -1};
    int served[2] = {-1, -1};
    ASSERT_EQ(::pipe(connected), 0);
    ASSERT_EQ(::pipe(served), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(connected[0]);
      ::close(served[1]);
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
      ScreenWatcher other(path_);
      if (!other.ok()) _exit(3);
      char turn = 'c';
      if (::write(connected[1], &turn, 1) != 1 || ::read(served[0], &turn, 1) != 1) _exit(5);
      for (int i = 0; i < 4 && !other.closed(); ++i) other.ReadAvailable();
      _exit(other.closed() && other.viewer().refusal().has_value() && !other.viewer().greeted() ? 0 : 4);
    }
    ::close(connected[1]);
    ::close(served[0]);
    char turn = 0;
    const bool child_connected = ::read(connected[0], &turn, 1) == 1;
    if (child_connected) server_->Serve();
    turn = 's';
    EXPECT_EQ(::write(served[1], &turn, 1), 1);
    ::close(connected[0]);
    ::close(served[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(child_connected) << "the other user's watcher could not connect";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  } else {
    // Without root, a server that lets in only another user refuses this one.
    ScreenShareOptions options;
    options.allowed_users = {::geteuid() + 1};
    ASSERT_TRUE(Listen(options));
    ScreenWatcher other(path_);
    server_->Serve();
    EXPECT_FALSE(other.ReadAvailable());
    EXPECT_TRUE(other.viewer().refusal().has_value());
    EXPECT_FALSE(other.viewer().greeted());
  }
  EXPECT_EQ(server_->WatcherCount(), 0u);
  ScreenWatcher own(path_);
  server_->Serve();
  EXPECT_TRUE(own.ReadAvailable());
  EXPECT_EQ(server_->WatcherCount(), 1u);
}

TEST_F(ScreenShareServerTest, ClosingSendsTheLastScreenEndsTheConnectionsAndRemovesTheSocket) {
  ScreenWatcher watcher(path_);
  server_->Serve();
  watcher.SendKey({'x', 0x2D});  // not read by the server: the close must still be clean
  screen_.Fill(' ', 0x0F);
  screen_.DirectWrite(1, 1, "Goodbye", 0x0C);
  server_->Close();
  EXPECT_FALSE(watcher.ReadAvailable());
  EXPECT_TRUE(watcher.SameAs(screen_));
  EXPECT_FALSE(fs::exists(fs::symlink_status(path_)));
  server_->Close();  // twice is harmless
}

}  // namespace
}  // namespace platform
