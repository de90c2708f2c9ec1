// Shares a TextScreen with watchers on a local socket, and takes their keys.
//
// The owner calls Serve() whenever it shows its screen (and ReadKeys() when
// it looks for keys); neither ever waits. Serve() takes new connections,
// reads what the watchers sent and sends each one what changed on the
// screen since its last message: the rows that changed, with the cursor and
// the bell count. Sends never block: a watcher whose earlier message the
// socket has not taken yet gets nothing new, and once it has caught up it
// gets the whole screen in one message, so however much the screen changed
// meanwhile, one message brings it up to date. A watcher that has taken no
// byte for `stall_limit_ticks` while a message waits is dropped, as is one
// that hangs up or sends what is no message of the protocol.
//
// Only a peer running under the owner's own user id, or root, is let in;
// anyone else gets a refusal and is disconnected, and the owner goes on.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/local_socket.h"
#include "platform/screen_share.h"
#include "platform/text_screen.h"

namespace platform {

struct ScreenShareOptions {
  // A count that goes up with time, at the PC's tick rate: the owner's clock.
  std::function<std::uint32_t()> ticks;
  // About five seconds.
  std::uint32_t stall_limit_ticks = 91;
  std::size_t max_watchers = 8;
  // The kernel's send buffer for each watcher: a few whole screens, so that
  // one that falls behind is brought up to date with one message soon.
  int send_buffer_bytes = 32 * 1024;
  // The user ids let in besides root; the owner's effective one when empty.
  std::vector<uid_t> allowed_users;
};

class ScreenShareServer {
 public:
  // The screen must outlive the server.
  ScreenShareServer(const TextScreen& screen, ScreenShareOptions options);
  ~ScreenShareServer();
  ScreenShareServer(const ScreenShareServer&) = delete;
  ScreenShareServer& operator=(const ScreenShareServer&) = delete;

  // Starts listening at `path` (see local_socket.h); false with the reason
  // in `error` when that is not possible.
  bool Listen(const std::string& path, std::string* error);

  // Takes new watchers, reads keys, sends screen changes. Never waits.
  void Serve();
  // Reads the keys the watchers sent, without sending anything.
  void ReadKeys();
  bool KeyWaiting() const { return !keys_.empty(); }
  // The oldest key not taken yet; Esc when there is none.
  BiosKey TakeKey();
  // Reads what the watchers sent and drops every key not taken yet: keys
  // typed while the owner could not take them (a child program had the
  // caller) are not to be acted on afterwards.
  void DropKeys();

  // Sends the screen as it stands one last time, as far as each socket takes
  // it at once, ends every connection and removes the socket file.
  void Close();

  std::size_t WatcherCount() const { return watchers_.size(); }

 private:
  struct Watcher {
    int fd = -1;
    std::string pending;  // bytes of the message the socket has not taken yet
    std::size_t pending_at = 0;
    std::uint32_t waiting_since = 0;  // tick of the last progress while bytes wait
    bool whole_screen_next = true;
    std::uint64_t sent_changes = 0;  // the screen's ChangeCount when last sent
    SharedScreen sent;               // the screen as the watcher will have it
    ShareMessageReader reader;
    bool gone = false;
  };

  void Accept();
  void Refuse(int fd, const std::string& reason);
  void Read(Watcher& watcher);
  void Flush(Watcher& watcher, std::uint32_t now);
  void SendChanges(Watcher& watcher, std::uint32_t now);
  void DropGone();
  bool UserAllowed(uid_t uid) const;
  std::uint32_t Now() const { return options_.ticks ? options_.ticks() : 0; }

  const TextScreen& screen_;
  ScreenShareOptions options_;
  LocalListener listener_;
  std::string path_;
  std::vector<Watcher> watchers_;
  std::deque<BiosKey> keys_;
};

}  // namespace platform
