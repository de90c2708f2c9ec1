// The door's output primitives: everything shown goes to both screens.
//
// Each primitive sends its remote half, an ANSI byte string, to the caller
// with SendRemote, and produces the same effect on the local screen. In
// local mode the remote half sends nothing. Positions are (column, row) from
// 1; colours are the PC's 16 colour numbers (backgrounds 0 to 7).
//
// Every primitive first looks whether the time limit is reached and ends
// the door with code 104 if it is. What the primitives send is collected
// and goes to the caller at the next flush (FlushRemote), which tests the
// carrier after it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

// The remote colour sequence: ESC [ 0; (or 1; for 8 to 15, 0;5; for 16 to 23,
// 1;5; for 24 to 31) fg ; bg m in ANSI numbers. Foregrounds above 31 are
// taken modulo 32, backgrounds above 7 modulo 8.
std::string ColorSequence(std::uint8_t fg, std::uint8_t bg);
// ESC [ row ; col H.
std::string CursorSequence(std::uint8_t column, std::uint8_t row);

// The string to the caller, collected until the next FlushRemote; nothing
// locally, and nothing at all in local mode.
void SendRemote(DoorSession& door, std::string_view s);
// s at the local cursor in the current colour, and to the caller.
void WriteText(DoorSession& door, std::string_view s);
// s and a line break (CR LF to the caller).
void WriteLine(DoorSession& door, std::string_view s);
// s at (column, row).
void WriteAt(DoorSession& door, std::uint8_t column, std::uint8_t row, std::string_view s);
void SetColor(DoorSession& door, std::uint8_t fg, std::uint8_t bg);
// SetColor and then WriteText, in one piece.
void WriteTextInColor(DoorSession& door, std::uint8_t fg, std::uint8_t bg, std::string_view s);
// Clears the caller's whole screen in light grey on black and homes its
// cursor (ESC [0;37;40m ESC [2J ESC [H); locally clears the text window in
// light grey on black, leaving the status line on row 25 alone.
void ClearScreen(DoorSession& door);
// One level of saved cursor place and colour.
void SaveCursor(DoorSession& door);
void RestoreCursor(DoorSession& door);
// Stores s straight into local screen memory from (column, row) with
// attribute fg + 16 * bg; the cursor does not move; the caller sees nothing.
void DirectWrite(DoorSession& door, std::uint8_t column, std::uint8_t row, std::uint8_t fg, std::uint8_t bg,
                 std::string_view s);
// Erases from the cursor to the end of the line on both screens (ESC [K).
void ClearToEndOfLine(DoorSession& door);

// Hands what SendRemote collected to the caller's line in one send (then
// the carrier test). The door collects the remote halves of a whole screen
// update and flushes them where the caller must see them: before every key
// wait (GetKey, AnyKeyWaiting), delay and animation step (Present, Pause),
// before a child program gets the line, and in the exit routine. The bytes
// are the same, in the same order, as one send per string would give.
void FlushRemote(DoorSession& door);

// Collected bytes beyond which SendRemote flushes by itself: a screen update
// stays far below it.
inline constexpr std::size_t kRemoteFlushBytes = 16 * 1024;

}  // namespace kelvane
