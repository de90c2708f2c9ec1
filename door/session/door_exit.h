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
// area and group as they stand, replaces the file when it was loaded (a
// failure to write it, or TAGLIST.RA at the normal end, gets an error line
// of its own and leaves the code as it is); a pause of one second lets the
// sysop read the screen. Nothing sent to the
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
#include "platform/dos_error.h"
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

// Runs the exit routine for `code`; returns the code the program ends with:
// `code`, also when EXITINFO.BBS could not be written back.
int DoorExit(DoorSession& door, int code);

// Writes the exit routine's error lines that the sysop's terminal showed
// to the log (standard error, unless that is the caller's line) as well:
// called once the terminal has been given back, when the closing screen
// has gone with it.
void WriteLogAfterScreen(DoorSession& door);

// Writes a line of the exit routine's text on the local screen, and to the
// log when nobody watches the local screen.
void WriteExitText(DoorSession& door, std::string_view line);

// A file the door hands back to the BBS at its end (TAGLIST.RA at the
// normal end, EXITINFO.BBS in the exit routine) that could not be written:
// the end keeps the exit code the session ended with (a full disk is no
// hang-up, though its DOS write fault has the number of a lost carrier),
// and the exit routine's error lines say which file and why, on the closing
// screen, on standard error where it may and in the door's log, the file
// as the host names it: "/srv/bbs/NODE1/TAGLIST.RA could not be written
// back: No space left on device (DOS error 101)". `host_errno` gives the reason in the system's words; 0
// for the DOS error's name.
void NoteWriteBackFailure(DoorSession& door, std::string_view file, platform::DosError error, int host_errno);

}  // namespace kelvane
