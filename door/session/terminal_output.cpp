#include "door/session/terminal_output.h"

#include <array>

#include "door/session/door_link.h"
#include "door/session/text/text_helpers.h"
#include "door/session/time_guard.h"

namespace kelvane {

namespace {

constexpr char kEsc = 27;

// PC colour 0 to 7 to the ANSI foreground number; backgrounds add 10.
constexpr std::array<int, 8> kAnsiForeground = {30, 34, 32, 36, 31, 35, 33, 37};

// The prefix of the colour sequence by the range of the foreground.
constexpr std::array<std::string_view, 4> kIntensityPrefix = {"0;", "1;", "0;5;", "1;5;"};

std::uint8_t AttributeOf(std::uint8_t fg, std::uint8_t bg) {
  return static_cast<std::uint8_t>(fg + 16 * bg);
}

}  // namespace

std::string ColorSequence(std::uint8_t fg, std::uint8_t bg) {
  fg %= 32;
  bg %= 8;
  std::string out(1, kEsc);
  out += '[';
  out += kIntensityPrefix[fg / 8];
  out += IntToStr(kAnsiForeground[fg % 8]);
  out += ';';
  out += IntToStr(kAnsiForeground[bg] + 10);
  out += 'm';
  return out;
}

std::string CursorSequence(std::uint8_t column, std::uint8_t row) {
  return std::string(1, kEsc) + "[" + IntToStr(row) + ";" + IntToStr(column) + "H";
}

void SendRemote(DoorSession& door, std::string_view s) {
  CheckTimeLimit(door);
  if (door.switches.local_mode) return;
  if (!door.collect_remote) {
    SendBytes(door, s);
    return;
  }
  door.remote_pending += s;
  if (door.remote_pending.size() >= kRemoteFlushBytes) FlushRemote(door);
}

void FlushRemote(DoorSession& door) {
  if (door.remote_pending.empty()) return;
  // Taken out first: a send that waits for a stalled caller shows the
  // sysop's screen meanwhile, which flushes again and finds nothing.
  std::string bytes;
  bytes.swap(door.remote_pending);
  SendBytes(door, bytes);
  // The buffer is kept for the next update.
  bytes.clear();
  if (door.remote_pending.empty()) door.remote_pending.swap(bytes);
}

void WriteText(DoorSession& door, std::string_view s) {
  SendRemote(door, s);
  door.screen.Write(s);
}

void WriteLine(DoorSession& door, std::string_view s) {
  std::string remote(s);
  remote += "\r\n";
  SendRemote(door, remote);
  door.screen.Write(remote);
}

void WriteAt(DoorSession& door, std::uint8_t column, std::uint8_t row, std::string_view s) {
  SendRemote(door, CursorSequence(column, row) + std::string(s));
  door.screen.MoveCursor(column, row);
  door.screen.Write(s);
}

void SetColor(DoorSession& door, std::uint8_t fg, std::uint8_t bg) {
  door.screen.SetAttribute(AttributeOf(fg, bg));
  door.caller_colours_set = true;
  SendRemote(door, ColorSequence(fg, bg));
}

void ClearScreen(DoorSession& door) {
  // The PC's own attribute 7, light grey on black, not the terminal's
  // default colours (black on white on many terminals): terminals with
  // background-colour erase paint the whole screen black, and text drawn
  // before the next colour is light grey on black as on the sysop's screen.
  // ESC [H after ESC [2J: terminals of the VT100 family leave the cursor
  // where it was on ESC [2J, and the next unpositioned text would land there.
  door.caller_colours_set = true;
  SendRemote(door, "\x1b[0;37;40m\x1b[2J\x1b[H");
  door.screen.SetAttribute(platform::kNormalAttribute);
  door.screen.ClearWindow();
  ++door.screen_clears;
}

void SaveCursor(DoorSession& door) {
  door.saved_cursor = {door.screen.CursorX(), door.screen.CursorY(), door.screen.Attribute()};
  SendRemote(door, "\x1b[s");
}

void RestoreCursor(DoorSession& door) {
  const SavedCursor saved = door.saved_cursor;
  door.screen.MoveCursor(saved.column, saved.row);
  SendRemote(door, "\x1b[u");
  SetColor(door, saved.attribute % 16, saved.attribute / 16);
}

void DirectWrite(DoorSession& door, std::uint8_t column, std::uint8_t row, std::uint8_t fg, std::uint8_t bg,
                 std::string_view s) {
  door.screen.DirectWrite(column, row, s, AttributeOf(fg, bg));
}

void ClearToEndOfLine(DoorSession& door) {
  SendRemote(door, "\x1b[K");
  door.screen.ClearToEndOfLine();
}

}  // namespace kelvane
