#include "door/session/status_line.h"

#include "door/session/terminal_output.h"
#include "door/session/text/text_helpers.h"
#include "door/session/time_guard.h"

namespace kelvane {

namespace {

constexpr std::uint8_t kStatusRow = 25;
constexpr std::uint8_t kStatusFg = 0;
constexpr std::uint8_t kStatusBg = 7;

}  // namespace

std::string StatusLineText(const DoorSession& door) {
  const ExitInfo& info = door.exit_info;
  const std::string text = " " + PadRight(info.UserName(), 15) + " of " + PadRight(info.UserLocation(), 15) + " B" +
                           PadRight(IntToStr(info.BaudRate()), 6) + " T" + PadRight(IntToStr(MinutesLeft(door)), 5) +
                           " D" + PadRight(IntToStr(info.DownloadLimit()), 5);
  return PadRight(text, 80);
}

void DrawStatusLine(DoorSession& door) {
  const std::string text = StatusLineText(door);
  // GetKey redraws on every pass of its wait; memory that already holds the
  // line is left alone, so the sysop's terminal is not redrawn for nothing.
  constexpr std::uint8_t kAttribute = kStatusFg + 16 * kStatusBg;
  bool same = door.screen.RowText(kStatusRow) == text;
  for (int column = 1; same && column <= 80; ++column) {
    same = door.screen.CellAt(column, kStatusRow).attribute == kAttribute;
  }
  if (!same) DirectWrite(door, 1, kStatusRow, kStatusFg, kStatusBg, text);
}

void DrawChildStatusLine(DoorSession& door) {
  DirectWrite(door, 1, kStatusRow, kStatusFg, kStatusBg, PadRight(std::string(kChildStatusText), 80));
}

}  // namespace kelvane
