#include "door/session/status_line.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/text_helpers.h"
#include "door/session/terminal_output.h"
#include "door/session/time_guard.h"

namespace kelvane {

namespace {

constexpr std::uint8_t kStatusRow = 25;
constexpr std::uint8_t kStatusFg = 0;
constexpr std::uint8_t kStatusBg = 7;

// What the line is made of: the fields of EXITINFO.BBS as they stand and
// the minutes left.
struct StatusLineFields {
  std::array<std::uint8_t, exit_info_fields::kUserName.width> name{};
  std::array<std::uint8_t, exit_info_fields::kUserLocation.width> location{};
  std::uint16_t baud_rate = 0;
  std::uint16_t minutes_left = 0;
  std::uint16_t download_limit = 0;
  bool operator==(const StatusLineFields&) const = default;
};

StatusLineFields FieldsOf(const DoorSession& door) {
  const ExitInfo& info = door.exit_info;
  StatusLineFields fields;
  const auto copy = [&info](ExitInfoField field, auto& into) {
    std::copy_n(info.bytes().begin() + static_cast<std::ptrdiff_t>(field.offset), field.width, into.begin());
  };
  copy(exit_info_fields::kUserName, fields.name);
  copy(exit_info_fields::kUserLocation, fields.location);
  fields.baud_rate = info.BaudRate();
  fields.minutes_left = MinutesLeft(door);
  fields.download_limit = info.DownloadLimit();
  return fields;
}

// The fields of the line last found or drawn on row 25, and the local
// screen's change count just after: while neither has moved, row 25 still
// holds the line.
struct ShownStatusLine {
  StatusLineFields fields;
  std::optional<std::uint64_t> change_count;
  // The line's text and its cells on row 25, made for `made_for`: GetKey
  // asks on every key, and the fields seldom change between keys.
  std::optional<StatusLineFields> made_for;
  std::string text;
  std::array<std::uint8_t, platform::kScreenColumns * 2> cells{};
};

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
  // GetKey redraws on every pass of its wait; memory that already holds the
  // line is left alone, so the sysop's terminal is not redrawn for nothing.
  // A screen that has not changed since the same line was last seen there
  // holds it still.
  ShownStatusLine& shown = door.State<ShownStatusLine>();
  const StatusLineFields fields = FieldsOf(door);
  if (shown.change_count == door.screen.ChangeCount() && shown.fields == fields) return;
  if (shown.made_for != fields) {
    constexpr std::uint8_t kAttribute = kStatusFg + 16 * kStatusBg;
    shown.text = StatusLineText(door);
    for (std::size_t column = 0; column < platform::kScreenColumns; ++column) {
      shown.cells[column * 2] = static_cast<std::uint8_t>(shown.text[column]);
      shown.cells[column * 2 + 1] = kAttribute;
    }
    shown.made_for = fields;
  }
  const std::span<const std::uint8_t> row =
      door.screen.Memory().subspan((kStatusRow - 1) * shown.cells.size(), shown.cells.size());
  const bool same = std::equal(shown.cells.begin(), shown.cells.end(), row.begin());
  if (!same) DirectWrite(door, 1, kStatusRow, kStatusFg, kStatusBg, shown.text);
  shown.fields = fields;
  shown.change_count = door.screen.ChangeCount();
}

void DrawChildStatusLine(DoorSession& door) {
  DirectWrite(door, 1, kStatusRow, kStatusFg, kStatusBg, PadRight(std::string(kChildStatusText), 80));
}

}  // namespace kelvane
