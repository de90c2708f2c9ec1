// A watcher of a shared screen for tests: connects to a ScreenShareServer's
// socket, keeps a copy of the screen from what arrives, and sends keys.
//
// Reading never waits: a local socket holds what the server sent as soon
// as its send returned, so a test reads right after the step that served
// the watchers.
#pragma once

#include <string>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/screen_share.h"
#include "platform/text_screen.h"

namespace platform::testing {

class ScreenWatcher {
 public:
  // Connects to the socket at the host path; ok() tells whether it could.
  // A receive buffer of `receive_buffer_bytes` (when not 0) makes a watcher
  // that stops reading fall behind soon.
  explicit ScreenWatcher(const std::string& path, int receive_buffer_bytes = 0);
  ~ScreenWatcher();
  ScreenWatcher(const ScreenWatcher&) = delete;
  ScreenWatcher& operator=(const ScreenWatcher&) = delete;

  bool ok() const { return fd_ >= 0; }
  // The connection's descriptor, for a test that waits until bytes come.
  int fd() const { return fd_; }
  // Reads and applies everything that has come; false once the server has
  // ended the connection (or sent what is no message).
  bool ReadAvailable();
  bool closed() const { return closed_; }

  void SendKey(BiosKey key);

  const TextScreen& screen() const { return screen_; }
  const ScreenShareViewer& viewer() const { return viewer_; }
  // The types of the messages applied, in order.
  const std::vector<ShareMessageType>& types() const { return types_; }

  // Whether the copy shows what `original` shows: every cell, the cursor's
  // place and whether it is shown.
  bool SameAs(const TextScreen& original) const;

 private:
  int fd_ = -1;
  bool closed_ = false;
  TextScreen screen_;
  ScreenShareViewer viewer_{screen_};
  ShareMessageReader reader_;
  std::vector<ShareMessageType> types_;
};

}  // namespace platform::testing
