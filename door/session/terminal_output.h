// The door's output primitives: everything shown goes to both screens.
//
// Each primitive sends its remote half, an ANSI byte string, to the caller
// with SendRemote, and produces the same effect on the local screen. In
// local mode the remote half sends nothing. Positions are (column, row) from
// 1; colours are the PC's 16 colour numbers (backgrounds 0 to 7).
//
// Every primitive first looks whether the time limit is reached and ends
// the door with code 104 if it is; every send tests the carrier after it.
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

// The string to the caller in one write; nothing locally.
void SendRemote(DoorSession& door, std::string_view s);
// s at the local cursor in the current colour, and to the caller.
void WriteText(DoorSession& door, std::string_view s);
// s and a line break (CR LF to the caller).
void WriteLine(DoorSession& door, std::string_view s);
// s at (column, row).
void WriteAt(DoorSession& door, std::uint8_t column, std::uint8_t row, std::string_view s);
void SetColor(DoorSession& door, std::uint8_t fg, std::uint8_t bg);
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

// One drawing made of several primitives, sent to the caller in one write:
// while the batch lives, SendRemote collects the remote halves (the local
// halves happen at once); Send hands them over, the bytes exactly as the
// primitives would have sent them one by one. A batch that is not sent
// (the door ends in between) sends nothing. Batches may nest: an inner one
// sends into the outer.
class RemoteBatch {
 public:
  explicit RemoteBatch(DoorSession& door);
  ~RemoteBatch();
  RemoteBatch(const RemoteBatch&) = delete;
  RemoteBatch& operator=(const RemoteBatch&) = delete;

  void Send();

 private:
  DoorSession& door_;
  std::string bytes_;
  std::string* outer_;
  bool open_ = true;
};

}  // namespace kelvane
