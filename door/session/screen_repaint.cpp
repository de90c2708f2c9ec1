#include "door/session/screen_repaint.h"

#include <string>

#include "door/session/terminal_output.h"

namespace kelvane {
namespace {

constexpr int kRepaintRows = platform::kScreenRows - 1;        // row 25 is the status line
constexpr int kRepaintColumns = platform::kScreenColumns - 1;  // column 80 would wrap

void Flush(DoorSession& door, std::string& run) {
  if (run.empty()) return;
  WriteText(door, run);
  run.clear();
}

}  // namespace

void RepaintScreen(DoorSession& door, std::span<const std::uint8_t, platform::kScreenBytes> image) {
  ClearScreen(door);
  std::uint8_t current = platform::kNormalAttribute;
  std::string run;
  for (int row = 1; row <= kRepaintRows; ++row) {
    for (int column = 1; column <= kRepaintColumns; ++column) {
      const std::size_t at = static_cast<std::size_t>((row - 1) * platform::kScreenColumns + (column - 1)) * 2;
      const std::uint8_t ch = image[at];
      const std::uint8_t attribute = image[at + 1];
      if (attribute != current) {
        // The characters so far go out in the colour they were written in.
        Flush(door, run);
        current = attribute;
        SetColor(door, attribute % 16, attribute / 16);
      }
      run.push_back(ch < 0x20 ? ' ' : static_cast<char>(ch));
    }
    Flush(door, run);
    if (row < kRepaintRows) WriteLine(door, "");
  }
}

}  // namespace kelvane
