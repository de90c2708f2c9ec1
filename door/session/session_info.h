// Reading the session: switches, EXITINFO.BBS or the local defaults, the
// caller's line, the status line and the time guard.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

inline constexpr char kExitInfoFileName[] = "EXITINFO.BBS";

// Steps, in order: the session switches (a word without prefix ends the
// door with 102); EXITINFO.BBS from SessionDir unless local (missing: 103;
// a BaudRate below 300 turns local mode on) or the local defaults; the
// caller's line opened unless KeepPort; local output confined to rows 1 to
// 24; the status line; the time counters; the tick handler; the socket a
// sysop may watch the node on (node_watch.h). No carrier test is made
// before the end of it.
void ReadSessionInfo(DoorSession& door);

// The part of ReadSessionInfo that takes the record from the bytes read of
// EXITINFO.BBS (at most its first 2363): fewer end the door with the read's
// failure, naming the file `named`; a BaudRate below 300 turns local mode on
// (a local logon), and the record is still written back at exit.
void TakeExitInfo(DoorSession& door, std::span<const std::uint8_t> read, std::string_view named);

// Whether the EXITINFO.BBS the session read has been taken away since (the
// BBS logged the caller off and went on): nothing is written back for it
// then. False when none was read.
bool ExitInfoTakenAway(const DoorSession& door);

}  // namespace kelvane
