// The sysop's chat program, started with Alt-C on the sysop's keyboard
// (the session's chat hook, set at the start of the door).
//
// RunChatter keeps the screen and the cursor, clears the listing window
// and shows the logo with language text 1, runs the configured chat
// command through the interpreter (the macros filled in, "@" left as it
// is, a program named by a DOS path run as its host path; an empty
// command still runs the interpreter), and then paints the
// kept screen back on both sides: rows 1 to 24, columns 1 to 79, a colour
// sequence only where the colour changes, and the cursor and colour as
// they were.
#pragma once

#include "door/session/door_session.h"
#include "platform/text_screen.h"

namespace kelvane {

void RunChatter(DoorSession& door);

// Clears the screen and paints rows 1 to 24, columns 1 to 79 of `image` on
// both screens (column 80 and row 25 stay as they are).
void RepaintScreen(DoorSession& door, const platform::ScreenImage& image);

}  // namespace kelvane
