// The exit routine every end of the door passes through once.
//
// In order: the tick handler comes off; the closing screen is copied into
// the local screen memory (status line included; the caller's screen is
// left alone) with the cursor at column 1, row 3; for a non-zero code the
// small square, " Error: " and the code's message follow; the caller's
// terminal, while the line is up, gets ESC [0m (its own colours back); the
// caller's line is given back unless KeepPort; the exit hook runs (the usage text); the
// clean-up steps of the exit chain run, the last one linked first; the
// EXITINFO.BBS record, with the minutes, the download allowance and the file
// area and group as they stand, replaces the file when it was loaded; a
// pause of one second lets the sysop read the screen. Nothing sent to the
// caller from here on waits for the line: a caller who takes no more bytes
// cannot hold the exit routine up.
//
// When nobody watches the local screen, the error line and what the exit
// hook writes go to the log descriptor (standard error) as plain text too;
// when the sysop's terminal shows them, the error line goes there after the
// terminal has been given back.
#pragma once

#include <chrono>
#include <string>

#include "door/session/door_session.h"
#include "platform/text_screen.h"

namespace kelvane {

// How much later than EXITINFO.BBS's stamp when it was read the stamp of
// the record written back is at least: DOS's time stamps count in steps of
// two seconds.
inline constexpr std::chrono::seconds kExitInfoStampStep{2};

// The built-in closing screen: a credit line on row 1, blanks in white on
// black below.
const platform::ScreenImage& ClosingScreen();

// The message line of an exit code: the fixed texts, the FatalError text for
// 199, what failed ("100 reading C:\RA\FGROUPS.RA") for a DOS error number;
// empty for 0. Bytes below 32 are blanks.
std::string ExitMessage(const DoorSession& door, int code);

// Links a clean-up step into the exit chain. Every end of the door, normal
// or not, runs each linked step once; a step that ends the door itself
// (EndDoor) only ends its own step.
void AddExitStep(DoorSession& door, DoorStep step);

// Runs the exit routine for `code`; returns the code the program ends with
// (the DOS error number when writing EXITINFO.BBS back failed).
int DoorExit(DoorSession& door, int code);

// Writes the exit routine's error lines that the sysop's terminal showed
// to the log (standard error, unless that is the caller's line) as well:
// called once the terminal has been given back, when the closing screen
// has gone with it.
void WriteLogAfterScreen(DoorSession& door);

// Writes a line of the exit routine's text on the local screen, and to the
// log when nobody watches the local screen.
void WriteExitText(DoorSession& door, std::string_view line);

}  // namespace kelvane
