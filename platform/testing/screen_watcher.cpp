/*
 * Turns the bytes waiting on a socket into messages and applies them to a local screen, and
 * closed_ stays set once the stream has ended or broken.
 */
#include "platform/testing/screen_watcher.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/local_socket.h"

namespace platform::testing {

ScreenWatcher::ScreenWatcher(const std::string& path, int receive_buffer_bytes) {
  const LocalConnection connection = ConnectToLocalSocket(path);
  fd_ = connection.fd;
  if (fd_ >= 0 && receive_buffer_bytes > 0) {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer_bytes, sizeof receive_buffer_bytes);
  }
}

ScreenWatcher::~ScreenWatcher() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScreenWatcher::ReadAvailable() {
  if (fd_ < 0 || closed_) return false;
  std::string bytes;
  if (!ReceiveWaiting(fd_, bytes)) closed_ = true;
  // Fed even when receiving reported the end, so bytes that came along with it still count.
  reader_.Feed(bytes);
  while (const std::optional<ShareMessage> message = reader_.Next()) {
    // Noted before Apply(), so a message the viewer rejects is listed too.
    types_.push_back(message->type);
    if (!viewer_.Apply(*message)) closed_ = true;
  }
  if (reader_.broken()) closed_ = true;
  return !closed_;
}

void ScreenWatcher::SendKey(BiosKey key) {
  const std::string message = EncodeKey(key);
  if (fd_ < 0) return;
  // Without MSG_NOSIGNAL a server that has gone would end the test process with SIGPIPE.
  [[maybe_unused]] const ssize_t sent = ::send(fd_, message.data(), message.size(), MSG_NOSIGNAL);
}

bool ScreenWatcher::SameAs(const TextScreen& original) const {
  return std::equal(screen_.Memory().begin(), screen_.Memory().end(), original.Memory().begin()) &&
         screen_.CursorColumn() == original.CursorColumn() && screen_.CursorRow() == original.CursorRow() &&
         screen_.CursorVisible() == original.CursorVisible();
}

}  // namespace platform::testing
