// The log's lines for the start and the end of a session (door_log.h).
//
// The start line is written once the session is read: the caller, how the
// caller is connected, the command line, the minutes and the allowance. The
// end line is the last thing the exit routine does, so every end has one,
// also a start that failed before any caller was known: the exit code and
// what it means, the caller's minutes as written back, the files tagged,
// and for an error its message with where on the host the door looked.
#pragma once

#include <string>

#include "door/session/door_session.h"

namespace kelvane {

void LogSessionStart(DoorSession& door);
void LogSessionEnd(DoorSession& door, int code);

// What an exit code of the door means, in a few words ("carrier lost",
// "DOS error: Disk write error").
std::string ExitCodeMeaning(const DoorSession& door, int code);

}  // namespace kelvane
