/*
 * Sets up, joins and serves Unix stream sockets by path. A server calls ListenOnLocalSocket, takes
 * peers with AcceptLocalConnection and ends with CloseLocalListener on the same path; a client
 * gets its end from ConnectToLocalSocket. Connected ends then pass bytes through ReceiveWaiting
 * and SendWithoutWaiting. No state is kept here between calls: the listener struct carries the
 * descriptor and the file's identity from listening to closing.
 */
#include "platform/local_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

namespace {

constexpr int kListenBacklog = 8;

// The length check leaves one byte of sun_path free, and clearing the struct makes that byte the
// terminating NUL, which memcpy does not copy.
bool FillAddress(const std::string& path, sockaddr_un& address) {
  if (path.empty() || path.size() > MaxLocalSocketPathLength()) return false;
  address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

std::string TooLongText(const std::string& path) {
  return path + " is too long for a socket address (" + std::to_string(path.size()) + " bytes, at most " +
         std::to_string(MaxLocalSocketPathLength()) + ")";
}

// Whether a program accepts connections on the socket at the address.
bool SomebodyListens(const sockaddr_un& address) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  // A live listener gets this probe as a connection that closes without sending anything, so its
  // owner must cope with such peers.
  const bool listening = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return listening;
}

}  // namespace

std::size_t MaxLocalSocketPathLength() {
  return sizeof(sockaddr_un::sun_path) - 1;
}

LocalListener ListenOnLocalSocket(const std::string& path) {
  LocalListener listener;
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    listener.error = path.empty() ? std::string("no socket path") : TooLongText(path);
    return listener;
  }

  struct stat found {};
  // lstat looks at a symbolic link itself, which then fails the socket test. When lstat fails,
  // bind below decides and gives the error.
  if (::lstat(path.c_str(), &found) == 0) {
    if (!S_ISSOCK(found.st_mode)) {
      listener.error = path + " is there already and is not a socket";
      return listener;
    }
    if (SomebodyListens(address)) {
      listener.error = "another program listens on " + path + " already";
      return listener;
    }
    // Left behind by a program that was killed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      listener.error = path + ": " + std::strerror(errno);
      return listener;
    }
  }

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    listener.error = std::string("socket: ") + std::strerror(errno);
    return listener;
  }
  // The file is made without group or other permissions from the start;
  // chmod afterwards would leave a moment in which it is open to all.
  const mode_t old_mask = ::umask(0177);
  // Linux makes the socket file with mode 0777 less the umask, here 0777 & ~0177 = 0600.
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bind_errno = errno;
  ::umask(old_mask);
  if (bound != 0) {
    listener.error = path + ": " + std::strerror(bind_errno);
    ::close(fd);
    return listener;
  }
  struct stat made {};
  // listen comes last: until then a connect is refused, so nobody gets in before the file's
  // identity and mode are settled. The message is built before close and unlink, which may change
  // errno.
  if (::lstat(path.c_str(), &made) != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, kListenBacklog) != 0) {
    listener.error = path + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(path.c_str());
    return listener;
  }
  listener.fd = fd;
  listener.device = made.st_dev;
  listener.inode = made.st_ino;
  return listener;
}

void CloseLocalListener(LocalListener& listener, const std::string& path) {
  if (listener.fd < 0) return;
  ::close(listener.fd);
  // A second call now returns at once and cannot close a descriptor number reused since.
  listener.fd = -1;
  struct stat found {};
  if (::lstat(path.c_str(), &found) == 0 && S_ISSOCK(found.st_mode) && found.st_dev == listener.device &&
      found.st_ino == listener.inode) {
    ::unlink(path.c_str());
  }
}

int AcceptLocalConnection(int listen_fd) {
  if (listen_fd < 0) return -1;
  for (;;) {
    // Linux does not pass the listener's non-blocking flag on to an accepted socket, so it is
    // asked for again.
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

LocalConnection ConnectToLocalSocket(const std::string& path) {
  LocalConnection connection;
  sockaddr_un address{};
  if (!FillAddress(path, address)) {
    connection.failure = ConnectFailure::kTooLong;
    connection.error = TooLongText(path);
    return connection;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    connection.failure = ConnectFailure::kOther;
    connection.error = std::string("socket: ") + std::strerror(errno);
    return connection;
  }
  int result = 0;
  do {
    result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(fd);
    connection.error = std::strerror(error);
    switch (error) {
      case ENOENT:
      case ECONNREFUSED:
      case ENOTDIR:
        connection.failure = ConnectFailure::kNobodyListens;
        break;
      case EACCES:
      case EPERM:
        connection.failure = ConnectFailure::kNoAccess;
        break;
      default:
        connection.failure = ConnectFailure::kOther;
        break;
    }
    return connection;
  }
  connection.fd = fd;
  return connection;
}

// With limit 10000 the first recv asks for 8192 bytes and, if it gets them all, the second for
// 1808. A count of 0 means the peer closed and gives false, but bytes read before that stay
// appended. Reaching the limit gives true, so a close behind it shows only in a later call.
bool ReceiveWaiting(int fd, std::string& bytes, std::size_t limit) {
  char buffer[8192];
  std::size_t taken = 0;
  while (taken < limit) {
    const ssize_t count = ::recv(fd, buffer, std::min(sizeof buffer, limit - taken), MSG_DONTWAIT);
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
      taken += static_cast<std::size_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

bool SendWithoutWaiting(int fd, std::string_view bytes) {
  for (;;) {
    // Only an interrupted send is tried again. MSG_DONTWAIT is needed because descriptors from
    // ConnectToLocalSocket are blocking.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK) return true;
    if (errno != EINTR) return false;
  }
}

std::optional<uid_t> PeerUserId(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  // Linux records these credentials when the peer connects or listens, so a later change of user
  // does not show.
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
    return std::nullopt;
  }
  return credentials.uid;
}

}  // namespace platform
