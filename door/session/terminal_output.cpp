#include "door/session/terminal_output.h"

#include <array>
#include <string>

#include "door/session/door_link.h"
#include "door/session/time_guard.h"

namespace kelvane {

namespace {

constexpr char kEsc = 27;
constexpr std::string_view kLineEnd = "\r\n";

// PC colour 0 to 7 to the ANSI foreground number; backgrounds add 10.
constexpr std::array<int, 8> kAnsiForeground = {30, 34, 32, 36, 31, 35, 33, 37};

// The prefix of the colour sequence by the range of the foreground.
constexpr std::array<std::string_view, 4> kIntensityPrefix = {"0;", "1;", "0;5;", "1;5;"};

std::uint8_t AttributeOf(std::uint8_t fg, std::uint8_t bg) {
  return static_cast<std::uint8_t>(fg + 16 * bg);
}

// A number from 0 to 255 in decimal, without leading zeros, at `at`;
// returns the place after it.
constexpr char* PutNumber(char* at, unsigned value) {
  if (value >= 100) *at++ = static_cast<char>('0' + value / 100);
  if (value >= 10) *at++ = static_cast<char>('0' + value / 10 % 10);
  *at++ = static_cast<char>('0' + value % 10);
  return at;
}

// One colour sequence: at most ESC "[1;5;37;47m".
struct ColorBytes {
  std::array<char, 12> bytes{};
  std::size_t size = 0;
};

// The sequence of every foreground (0 to 31) and background (0 to 7),
// worked out once: the door sends one for every change of colour, up to one
// per cell when it repaints a screen.
constexpr std::array<ColorBytes, 256> MakeColorTable() {
  std::array<ColorBytes, 256> table{};
  for (unsigned fg = 0; fg < 32; ++fg) {
    for (unsigned bg = 0; bg < 8; ++bg) {
      ColorBytes& entry = table[fg * 8 + bg];
      char* at = entry.bytes.data();
      *at++ = kEsc;
      *at++ = '[';
      for (const char c : kIntensityPrefix[fg / 8]) *at++ = c;
      at = PutNumber(at, static_cast<unsigned>(kAnsiForeground[fg % 8]));
      *at++ = ';';
      at = PutNumber(at, static_cast<unsigned>(kAnsiForeground[bg] + 10));
      *at++ = 'm';
      entry.size = static_cast<std::size_t>(at - entry.bytes.data());
    }
  }
  return table;
}

constexpr std::array<ColorBytes, 256> kColorTable = MakeColorTable();

void AppendColorSequence(std::string& out, std::uint8_t fg, std::uint8_t bg) {
  const ColorBytes& entry = kColorTable[static_cast<std::size_t>(fg % 32) * 8 + bg % 8];
  out.append(entry.bytes.data(), entry.size);
}

void AppendCursorSequence(std::string& out, std::uint8_t column, std::uint8_t row) {
  // At most ESC "[255;255H".
  std::array<char, 10> bytes{};
  char* at = bytes.data();
  *at++ = kEsc;
  *at++ = '[';
  at = PutNumber(at, row);
  *at++ = ';';
  at = PutNumber(at, column);
  *at++ = 'H';
  out.append(bytes.data(), static_cast<std::size_t>(at - bytes.data()));
}

// SendRemote of the bytes `build` appends to a string. They are built
// straight into what is collected for the caller: the door draws every cell
// through here, and a string made for each piece would cost more than the
// drawing.
template <typename Build>
void SendRemoteBuilt(DoorSession& door, const Build& build) {
  CheckTimeLimit(door);
  if (door.switches.local_mode) return;
  if (!door.collect_remote) {
    std::string bytes;
    build(bytes);
    SendBytes(door, bytes);
    return;
  }
  build(door.remote_pending);
  if (door.remote_pending.size() >= kRemoteFlushBytes) FlushRemote(door);
}

}  // namespace

std::string ColorSequence(std::uint8_t fg, std::uint8_t bg) {
  std::string out;
  AppendColorSequence(out, fg, bg);
  return out;
}

std::string CursorSequence(std::uint8_t column, std::uint8_t row) {
  std::string out;
  AppendCursorSequence(out, column, row);
  return out;
}

void SendRemote(DoorSession& door, std::string_view s) {
  SendRemoteBuilt(door, [s](std::string& out) { out += s; });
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
  SendRemoteBuilt(door, [s](std::string& out) {
    out += s;
    out += kLineEnd;
  });
  door.screen.Write(s);
  door.screen.Write(kLineEnd);
}

void WriteAt(DoorSession& door, std::uint8_t column, std::uint8_t row, std::string_view s) {
  SendRemoteBuilt(door, [column, row, s](std::string& out) {
    AppendCursorSequence(out, column, row);
    out += s;
  });
  door.screen.MoveCursor(column, row);
  door.screen.Write(s);
}

void SetColor(DoorSession& door, std::uint8_t fg, std::uint8_t bg) {
  door.screen.SetAttribute(AttributeOf(fg, bg));
  door.caller_colours_set = true;
  SendRemoteBuilt(door, [fg, bg](std::string& out) { AppendColorSequence(out, fg, bg); });
}

void WriteTextInColor(DoorSession& door, std::uint8_t fg, std::uint8_t bg, std::string_view s) {
  door.screen.SetAttribute(AttributeOf(fg, bg));
  door.caller_colours_set = true;
  SendRemoteBuilt(door, [fg, bg, s](std::string& out) {
    AppendColorSequence(out, fg, bg);
    out += s;
  });
  door.screen.Write(s);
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
