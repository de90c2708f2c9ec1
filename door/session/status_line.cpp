#include "door/session/status_line.h"

#include <algorithm>
#include <span>
#include <string_view>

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
  // Built in place: GetKey asks for it on every pass of its wait.
  std::string text;
  text.reserve(80);
  const auto field = [&text](std::string_view label, std::string_view value, std::size_t width) {
    text += label;
    text += value.substr(0, width);
    text.append(width - std::min(value.size(), width), ' ');
  };
  field(" ", info.UserName(), 15);
  field(" of ", info.UserLocation(), 15);
  field(" B", IntToStr(info.BaudRate()), 6);
  field(" T", IntToStr(MinutesLeft(door)), 5);
  field(" D", IntToStr(info.DownloadLimit()), 5);
  text.resize(80, ' ');
  return text;
}

void DrawStatusLine(DoorSession& door) {
  const std::string text = StatusLineText(door);
  // GetKey redraws on every pass of its wait; memory that already holds the
  // line is left alone, so the sysop's terminal is not redrawn for nothing.
  constexpr std::uint8_t kAttribute = kStatusFg + 16 * kStatusBg;
  const std::span<const std::uint8_t> row =
      door.screen.Memory().subspan((kStatusRow - 1) * platform::kScreenColumns * 2, platform::kScreenColumns * 2);
  bool same = true;
  for (std::size_t column = 0; same && column < text.size(); ++column) {
    same = row[column * 2] == static_cast<std::uint8_t>(text[column]) && row[column * 2 + 1] == kAttribute;
  }
  if (!same) DirectWrite(door, 1, kStatusRow, kStatusFg, kStatusBg, text);
}

void DrawChildStatusLine(DoorSession& door) {
  DirectWrite(door, 1, kStatusRow, kStatusFg, kStatusBg, PadRight(std::string(kChildStatusText), 80));
}

}  // namespace kelvane
