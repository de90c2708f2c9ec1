/*
 * Shows a running door's local screen in this terminal and sends the keys typed here back over the
 * door's socket. RunNodeWatcher turns the request into a socket path, connects, and only then
 * takes over the terminal. Watch loops until one side ends: bytes from the socket go through the
 * message reader to the viewer, which shares one TextScreen with the renderer, while keys go the
 * other way. The way the loop ended decides the closing line and the exit code.
 */
#include "door/session/node_watcher.h"

#include <cstdio>
#include <string>

#include "base/text_helpers.h"
#include "door/session/node_watch.h"
#include "platform/console/terminal_keyboard.h"
#include "platform/console/terminal_renderer.h"
#include "platform/descriptor.h"
#include "platform/dos_path.h"
#include "platform/local_socket.h"
#include "platform/screen_share.h"
#include "platform/stop_signals.h"
#include "platform/text_screen.h"

namespace kelvane {

namespace {

// How long one wait lasts at most, so that a changed terminal size is shown
// soon and a stop request is seen.
constexpr int kWaitMs = 250;

void Say(const std::string& line) {
  std::fprintf(stderr, "kelvane: %s\n", line.c_str());
}

enum class WatchEnd : unsigned char { kDetached, kDoorEnded, kRefused, kBroken };

// The default is kDetached, so a plain "return {}" in Watch means the watcher left of its own
// accord. The reason is filled in only for kRefused.
struct WatchOutcome {
  WatchEnd end = WatchEnd::kDetached;
  std::string reason;
};

// Needs a connected socket and an opened renderer, and leaves closing both to the caller. A stop
// request counts as leaving, like the detach key.
WatchOutcome Watch(int fd, platform::TerminalRenderer& renderer, platform::TerminalKeyboard& keyboard,
                   platform::ScreenShareViewer& viewer) {
  platform::ShareMessageReader reader;
  for (;;) {
    if (platform::StopRequested()) return {};
    int timeout_ms = kWaitMs;
    // While the keyboard reports a time for a pending escape, that time replaces kWaitMs, so the
    // wait does not hold the key back.
    if (const auto escape = keyboard.TimeToEscapeTimeout()) timeout_ms = static_cast<int>(escape->count());
    platform::WaitForInput({fd, keyboard.Fd()}, timeout_ms);

    std::string bytes;
    // A closed connection is acted on only after the bytes that came with it are applied and
    // drawn. A refusal followed at once by the close is thus reported as a refusal, not as a door
    // that ended.
    const bool open = platform::ReceiveWaiting(fd, bytes);
    reader.Feed(bytes);
    while (const std::optional<platform::ShareMessage> message = reader.Next()) {
      if (!viewer.Apply(*message)) return {WatchEnd::kBroken, {}};
      if (viewer.refusal()) return {WatchEnd::kRefused, *viewer.refusal()};
    }
    if (reader.broken()) return {WatchEnd::kBroken, {}};
    // Runs on every pass, even when no bytes came.
    renderer.Refresh();
    if (!open) return {WatchEnd::kDoorEnded, {}};

    while (keyboard.KeyWaiting()) {
      const platform::BiosKey key = keyboard.ReadBiosKey();
      // Never sent to the door; keys still waiting behind it are left unsent too.
      if (key.ch == kDetachKey) return {};
      // Sent without waiting: a door that takes no keys now (a child
      // program runs) loses keys rather than holding up the watcher.
      if (!platform::SendWithoutWaiting(fd, platform::EncodeKey(key))) return {WatchEnd::kDoorEnded, {}};
    }
    // The sysop's terminal has gone away.
    if (keyboard.InputEnded()) return {};
  }
}

std::string NodeLabel(const WatchRequest& request, const ProgramPaths& paths) {
  return request.node_given ? "node " + IntToStr(request.node_number)
                            : "the session directory " + platform::ShownPath(paths.SessionDir);
}

}  // namespace

int RunNodeWatcher(const WatchRequest& request, const ProgramPaths& paths) {
  if (!request.valid) {
    Say("WATCH takes the number of a node, for example /WATCH1");
    return 1;
  }
  if (paths.no_system_dir || paths.SessionDir.empty() || paths.SessionDir == "\\") {
    Say("neither RA nor ELEBBS is set: set one as for the door to watch a node");
    return 1;
  }
  // With /WATCH7 the directory is worked out from SystemDir and 7; without a number it is the
  // SessionDir already in the paths.
  const std::string session_dir =
      request.node_given ? NodeSessionDir(paths.SystemDir, request.node_number) : paths.SessionDir;
  const std::string dos_path = WatchSocketPath(session_dir);
  const std::string label = NodeLabel(request, paths);
  const platform::ResolvedPath resolved = platform::ResolveDosPath(paths.drives, dos_path);
  const std::string shown_path = resolved.ok() ? resolved.host_path : platform::ShownPath(dos_path);

  // A path that does not resolve, such as that of a node without a directory, is treated as a
  // socket nobody listens on, so both give the same message.
  const platform::LocalConnection connection =
      resolved.ok() ? platform::ConnectToLocalSocket(resolved.host_path)
                    : platform::LocalConnection{-1, platform::ConnectFailure::kNobodyListens, {}};
  switch (connection.failure) {
    case platform::ConnectFailure::kNone:
      break;
    case platform::ConnectFailure::kNobodyListens:
      Say("no door is running on " + label + " (nothing listens on " + shown_path + ")");
      return 1;
    case platform::ConnectFailure::kTooLong:
      Say("cannot watch " + label + ": " + connection.error);
      return 1;
    case platform::ConnectFailure::kNoAccess:
    case platform::ConnectFailure::kOther:
      Say("cannot watch " + label + ": " + shown_path + ": " + connection.error);
      return 1;
  }
  const platform::OwnedDescriptor socket(connection.fd);
  const int fd = socket.get();

  // Checked after connecting, so a missing door is reported even when input or output is
  // redirected.
  if (!platform::IsTerminal(platform::kStandardInput) || !platform::IsTerminal(platform::kStandardOutput)) {
    Say("watching shows the node's screen full-screen: run it in a terminal, with its input and output not "
        "redirected");
    return 1;
  }

  // Must come before the terminal is taken over: a stop signal then ends Watch through
  // StopRequested, and the renderer and keyboard still get closed.
  platform::CatchStopSignals();

  platform::TextScreen screen;
  platform::ScreenShareViewer viewer(screen);
  platform::TerminalKeyboard keyboard(platform::kStandardInput);
  platform::TerminalRenderer renderer(screen);
  if (!renderer.Open(platform::kStandardOutput)) {
    keyboard.Close();
    Say("cannot show the screen: " + renderer.Error());
    return 1;
  }
  const WatchOutcome outcome = Watch(fd, renderer, keyboard, viewer);
  // Both are closed before the outcome is printed, so that line is not written into the
  // full-screen display.
  renderer.Close();
  keyboard.Close();

  switch (outcome.end) {
    case WatchEnd::kDetached:
      Say("left " + label + "; the door goes on");
      return 0;
    case WatchEnd::kDoorEnded:
      Say("the door on " + label + " has ended");
      return 0;
    case WatchEnd::kRefused:
      Say("the door on " + label + " refused to be watched: " + outcome.reason);
      return 1;
    case WatchEnd::kBroken:
      Say(shown_path + " does not speak the door's watch protocol");
      return 1;
  }
  return 1;
}

}  // namespace kelvane
