// The door's side of a sysop watching its node from another terminal.
//
// Once the session is read, the door listens on the socket "kelvane.sock" in
// its session directory (the node's directory with M<n>). A watcher
// (`kelvane /WATCH<n>`, node_watcher.h) that connects there is shown the
// local screen, status line included, and what the sysop types there comes
// to the door as keys of its local keyboard, merged with the sysop's
// terminal: PgUp, PgDn, Ctrl-PgUp, Ctrl-PgDn, Alt-C and typing for the
// caller work as at the console. The door serves the socket whenever it
// shows its local screen and never waits for a watcher (screen_share_server.h);
// it does not notice a watcher come or go.
//
// Only the door's own user and root may watch. The socket file is removed
// at every end of the door (an exit step); one left by a door that was
// killed is replaced at the next start. When the socket cannot be made (a
// session directory too long for a socket address, another door listening
// there) a line on the log says why and the door goes on without one.
#pragma once

#include <string>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

inline constexpr std::string_view kWatchSocketName = "kelvane.sock";

// SessionDir + "kelvane.sock".
std::string WatchSocketPath(std::string_view session_dir);

// Listens on the session directory's socket and merges the watchers' keys
// into the local keyboard. Called once the session directory is known.
void OpenNodeWatch(DoorSession& door);

// Takes new watchers, their keys, and sends them the local screen's
// changes. Called wherever the local screen is shown; never waits.
void ServeNodeWatchers(DoorSession& door);

// How many watchers are attached (for tests).
std::size_t NodeWatcherCount(DoorSession& door);

}  // namespace kelvane
