/*
 * Runs the local socket functions against real sockets and files, with both ends in one process
 * and one thread. That works because a connect succeeds as soon as the connection waits in the
 * listener's queue, before it is accepted. Apart from the too-long path and the socketpair, the
 * tests work at path_ in a scratch directory, and lay out what stands there before they listen or
 * connect.
 */
#include "platform/local_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testsupport/host_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A socket file as a program killed with SIGKILL leaves it: bound, then
// closed without being removed.
void LeaveStaleSocket(const std::string& path) {
  // bind alone makes the file. As listen is never called and close leaves the file in place, a
  // later connect is refused.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

class LocalSocketTest : public ::testing::Test {
 protected:
  testsupport::ScratchDir dir_{"local-socket"};
  // dir_ must stay declared before this member, since the initialiser reads it.
  std::string path_ = (dir_.path() / "kelvane.sock").string();
};

TEST_F(LocalSocketTest, ListensWithModeSixHundredAndConnectsToItsOwnUser) {
  LocalListener listener = ListenOnLocalSocket(path_);
  ASSERT_TRUE(listener.ok()) << listener.error;
  struct stat made {};
  ASSERT_EQ(::lstat(path_.c_str(), &made), 0);
  EXPECT_TRUE(S_ISSOCK(made.st_mode));
  EXPECT_EQ(made.st_mode & 0777, 0600u);
  EXPECT_NE(::fcntl(listener.fd, F_GETFD) & FD_CLOEXEC, 0);

  EXPECT_EQ(AcceptLocalConnection(listener.fd), -1);  // nobody waits: no wait either
  LocalConnection connection = ConnectToLocalSocket(path_);
  ASSERT_EQ(connection.failure, ConnectFailure::kNone) << connection.error;
  const int accepted = AcceptLocalConnection(listener.fd);
  ASSERT_GE(accepted, 0);
  // Each end names the other; here both belong to this process, hence the same user id twice.
  EXPECT_EQ(PeerUserId(accepted), ::geteuid());
  EXPECT_EQ(PeerUserId(connection.fd), ::geteuid());
  ::close(accepted);
  ::close(connection.fd);

  CloseLocalListener(listener, path_);
  EXPECT_FALSE(fs::exists(fs::symlink_status(path_)));
  EXPECT_EQ(ConnectToLocalSocket(path_).failure, ConnectFailure::kNobodyListens);
}

TEST_F(LocalSocketTest, ASocketLeftByAKilledProgramIsReplaced) {
  LeaveStaleSocket(path_);
  // The file exists here, so connect fails with ECONNREFUSED rather than ENOENT; both map to
  // kNobodyListens.
  EXPECT_EQ(ConnectToLocalSocket(path_).failure, ConnectFailure::kNobodyListens);
  LocalListener listener = ListenOnLocalSocket(path_);
  ASSERT_TRUE(listener.ok()) << listener.error;
  LocalConnection connection = ConnectToLocalSocket(path_);
  EXPECT_EQ(connection.failure, ConnectFailure::kNone);
  ::close(connection.fd);
  CloseLocalListener(listener, path_);
}

TEST_F(LocalSocketTest, WhatIsNoLeftoverSocketIsLeftAlone) {
  // Somebody listens there.
  LocalListener first = ListenOnLocalSocket(path_);
  ASSERT_TRUE(first.ok());
  LocalListener second = ListenOnLocalSocket(path_);
  EXPECT_FALSE(second.ok());
  EXPECT_NE(second.error.find("listens on"), std::string::npos) << second.error;
  // Removes the socket file too, which frees the path for the plain file below.
  CloseLocalListener(first, path_);

  // A plain file and a symbolic link to one.
  testsupport::WriteHostFile(path_, std::string_view("the sysop's notes"));
  LocalListener on_file = ListenOnLocalSocket(path_);
  EXPECT_FALSE(on_file.ok());
  EXPECT_NE(on_file.error.find("is not a socket"), std::string::npos) << on_file.error;
  // The text written above has 17 bytes, so the same size shows that the file was neither replaced
  // by a socket nor emptied.
  EXPECT_EQ(testsupport::ReadHostFile(path_).size(), 17u);

  const std::string link = (dir_.path() / "link.sock").string();
  fs::create_symlink(path_, link);
  EXPECT_FALSE(ListenOnLocalSocket(link).ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(testsupport::ReadHostFile(path_).size(), 17u);
}

TEST_F(LocalSocketTest, OnlyItsOwnFileIsRemovedAtTheEnd) {
  LocalListener listener = ListenOnLocalSocket(path_);
  ASSERT_TRUE(listener.ok());
  // Something else has taken the place meanwhile.
  fs::remove(path_);
  testsupport::WriteHostFile(path_, std::string_view("other"));
  // What stands at the path now is no socket, so the descriptor is closed but the unlink is
  // skipped.
  CloseLocalListener(listener, path_);
  EXPECT_TRUE(fs::exists(path_));
}

TEST_F(LocalSocketTest, APathTooLongForASocketAddressSaysSo) {
  const std::string longest(MaxLocalSocketPathLength(), 'x');
  // The slash takes it one byte over the maximum, 108 against 107 on Linux. FillAddress refuses it
  // before a socket is made.
  const std::string too_long = "/" + longest;
  LocalListener listener = ListenOnLocalSocket(too_long);
  EXPECT_FALSE(listener.ok());
  EXPECT_NE(listener.error.find("too long for a socket address"), std::string::npos) << listener.error;
  EXPECT_EQ(ConnectToLocalSocket(too_long).failure, ConnectFailure::kTooLong);
}

// A peer that reads nothing never holds the sender up: what does not fit is
// lost. A peer that has gone is reported, without SIGPIPE.
TEST_F(LocalSocketTest, SendWithoutWaitingNeverWaitsAndSaysWhenThePeerHasGone) {
  // The pair is made without SOCK_NONBLOCK, so only MSG_DONTWAIT inside the functions keeps these
  // calls from waiting.
  int pair[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  EXPECT_TRUE(SendWithoutWaiting(pair[0], "key"));
  std::string received;
  EXPECT_TRUE(ReceiveWaiting(pair[1], received));
  EXPECT_EQ(received, "key");

  const std::string block(64 * 1024, 'x');
  // 64 blocks of 64 KiB make 4 MiB that nobody reads. Once the buffer is full, send gives EAGAIN,
  // which still counts as true.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(SendWithoutWaiting(pair[0], block)) << i;

  ::close(pair[1]);
  EXPECT_FALSE(SendWithoutWaiting(pair[0], "key"));
  ::close(pair[0]);
}

}  // namespace
}  // namespace platform
