#include "platform/screen_share_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// More keys than a sysop types before the owner looks again; the rest of
// a flood is dropped.
constexpr std::size_t kMaxWaitingKeys = 256;
// What one look at a watcher reads at most, so that one that floods the
// door with bytes cannot hold up its flow.
constexpr std::size_t kMaxReadBytes = 4096;
constexpr BiosKey kEscKey{27, scan::kEsc};

// Sends without waiting and without SIGPIPE; the count taken, 0 when the
// socket takes nothing now, -1 when the watcher is gone.
ssize_t SendSome(int fd, const char* bytes, std::size_t count) {
  for (;;) {
    const ssize_t sent = ::send(fd, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) return sent;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

}  // namespace

ScreenShareServer::ScreenShareServer(const TextScreen& screen, ScreenShareOptions options)
    : screen_(screen), options_(std::move(options)) {
  if (options_.allowed_users.empty()) options_.allowed_users.push_back(::geteuid());
}

ScreenShareServer::~ScreenShareServer() {
  Close();
}

bool ScreenShareServer::Listen(const std::string& path, std::string* error) {
  if (listener_.ok()) return true;
  listener_ = ListenOnLocalSocket(path);
  if (!listener_.ok()) {
    if (error != nullptr) *error = listener_.error;
    return false;
  }
  path_ = path;
  return true;
}

bool ScreenShareServer::UserAllowed(uid_t uid) const {
  return uid == 0 ||
         std::find(options_.allowed_users.begin(), options_.allowed_users.end(), uid) != options_.allowed_users.end();
}

void ScreenShareServer::Refuse(int fd, const std::string& reason) {
  const std::string message = EncodeRefused(reason);
  // A fresh socket takes a short message whole; if not, the close says enough.
  SendSome(fd, message.data(), message.size());
  ::close(fd);
}

void ScreenShareServer::Accept() {
  for (;;) {
    const int fd = AcceptLocalConnection(listener_.fd);
    if (fd < 0) return;
    const std::optional<uid_t> uid = PeerUserId(fd);
    if (!uid || !UserAllowed(*uid)) {
      Refuse(fd, "this user may not watch the door");
      continue;
    }
    if (watchers_.size() >= options_.max_watchers) {
      Refuse(fd, "as many watchers as the door takes are watching already");
      continue;
    }
    const int buffer_bytes = options_.send_buffer_bytes;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer_bytes, sizeof buffer_bytes);
    Watcher watcher;
    watcher.fd = fd;
    watcher.pending = EncodeHello();
    watcher.waiting_since = Now();
    watchers_.push_back(std::move(watcher));
  }
}

void ScreenShareServer::Read(Watcher& watcher) {
  std::string bytes;
  if (!ReceiveWaiting(watcher.fd, bytes, kMaxReadBytes)) watcher.gone = true;
  watcher.reader.Feed(bytes);
  while (const std::optional<ShareMessage> message = watcher.reader.Next()) {
    const std::optional<BiosKey> key = DecodeKey(*message);
    if (!key) {
      watcher.gone = true;
      return;
    }
    if (keys_.size() < kMaxWaitingKeys) keys_.push_back(*key);
  }
  if (watcher.reader.broken()) watcher.gone = true;
}

void ScreenShareServer::Flush(Watcher& watcher, std::uint32_t now) {
  while (watcher.pending_at < watcher.pending.size()) {
    const ssize_t sent =
        SendSome(watcher.fd, watcher.pending.data() + watcher.pending_at, watcher.pending.size() - watcher.pending_at);
    if (sent < 0) {
      watcher.gone = true;
      return;
    }
    if (sent == 0) break;
    watcher.pending_at += static_cast<std::size_t>(sent);
    watcher.waiting_since = now;
  }
  if (watcher.pending_at >= watcher.pending.size()) {
    watcher.pending.clear();
    watcher.pending_at = 0;
  }
}

void ScreenShareServer::SendChanges(Watcher& watcher, std::uint32_t now) {
  Flush(watcher, now);
  if (watcher.gone) return;
  const bool changed = watcher.whole_screen_next || screen_.ChangeCount() != watcher.sent_changes;
  if (!watcher.pending.empty()) {
    if (static_cast<std::uint32_t>(now - watcher.waiting_since) > options_.stall_limit_ticks) {
      watcher.gone = true;
    } else if (changed) {
      // It has not taken the last message yet: the next one it gets is the
      // whole screen, whatever happens meanwhile.
      watcher.whole_screen_next = true;
    }
    return;
  }
  if (!changed) return;
  const SharedScreen now_screen = CaptureScreen(screen_);
  watcher.sent_changes = screen_.ChangeCount();
  if (!watcher.whole_screen_next && now_screen == watcher.sent) return;
  watcher.pending = watcher.whole_screen_next ? EncodeScreen(now_screen) : EncodeRows(now_screen, watcher.sent);
  watcher.pending_at = 0;
  watcher.whole_screen_next = false;
  watcher.sent = now_screen;
  watcher.waiting_since = now;
  Flush(watcher, now);
}

void ScreenShareServer::DropGone() {
  const auto gone = std::remove_if(watchers_.begin(), watchers_.end(), [](const Watcher& watcher) {
    if (watcher.gone) ::close(watcher.fd);
    return watcher.gone;
  });
  watchers_.erase(gone, watchers_.end());
}

void ScreenShareServer::Serve() {
  if (!listener_.ok()) return;
  Accept();
  const std::uint32_t now = Now();
  for (Watcher& watcher : watchers_) {
    Read(watcher);
    if (!watcher.gone) SendChanges(watcher, now);
  }
  DropGone();
}

void ScreenShareServer::ReadKeys() {
  if (watchers_.empty()) return;
  for (Watcher& watcher : watchers_) Read(watcher);
  DropGone();
}

BiosKey ScreenShareServer::TakeKey() {
  if (keys_.empty()) return kEscKey;
  const BiosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void ScreenShareServer::DropKeys() {
  ReadKeys();
  keys_.clear();
}

void ScreenShareServer::Close() {
  if (!listener_.ok()) return;
  const std::uint32_t now = Now();
  for (Watcher& watcher : watchers_) {
    // Keys not read yet would make the close a reset, and the watcher
    // might lose the last screen.
    Read(watcher);
    if (!watcher.gone) SendChanges(watcher, now);
    ::close(watcher.fd);
  }
  watchers_.clear();
  keys_.clear();
  CloseLocalListener(listener_, path_);
}

}  // namespace platform
