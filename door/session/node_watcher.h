// `kelvane /WATCH<n>`: the sysop watches the door running on node n from any
// terminal, and may type for it.
//
// The watcher finds the node's session directory as the door does (RA, the
// KELVANE_DRIVE_<X> variables, RA\NODE<n>\ for node n, RA itself for /WATCH
// without a number), connects to the door's socket there (node_watch.h) and
// shows the door's local screen, status line included, in its own terminal
// (standard input and output, whatever KELVANE_CONSOLE says) through the
// renderer the sysop's console uses. Every key typed goes to the door as a
// key of its local keyboard, except Ctrl-], which leaves the door alone and
// ends the watcher. It reads no EXITINFO.BBS and touches no file of the
// session.
//
// Exit codes: 0 after Ctrl-] or when the door has ended; 1 when no door
// runs there, the door refused the watcher, or no terminal is at hand; the
// reason goes to standard error.
#pragma once

#include <cstdint>

#include "door/session/command_line.h"
#include "door/session/program_paths.h"

namespace kelvane {

// The byte Ctrl-] gives: the key that ends the watcher.
inline constexpr std::uint8_t kDetachKey = 0x1D;

int RunNodeWatcher(const WatchRequest& request, const ProgramPaths& paths);

}  // namespace kelvane
