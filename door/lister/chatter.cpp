#include "door/lister/chatter.h"

#include <string>

#include "door/launch/external_programs.h"
#include "door/lister/list_screen.h"
#include "door/lister/logo.h"
#include "door/session/terminal_output.h"

namespace kelvane {

namespace {

constexpr int kTextChat = 1;
// The rows and columns painted back: the status line and the last column
// are never written through the output primitives.
constexpr int kRepaintRows = platform::kScreenRows - 1;
constexpr int kRepaintColumns = platform::kScreenColumns - 1;

}  // namespace

void RepaintScreen(DoorSession& door, const platform::ScreenImage& image) {
  ClearScreen(door);
  std::uint8_t current = platform::kNormalAttribute;
  std::string run;
  for (int row = 1; row <= kRepaintRows; ++row) {
    const std::size_t row_start = static_cast<std::size_t>(row - 1) * platform::kScreenColumns * 2;
    std::size_t cell = row_start;
    const std::size_t row_end = row_start + static_cast<std::size_t>(kRepaintColumns) * 2;
    // A run of one colour goes out in one piece, with its colour when that
    // changes: the same bytes as one character at a time.
    while (cell != row_end) {
      const std::uint8_t attribute = image[cell + 1];
      run.clear();
      for (; cell != row_end && image[cell + 1] == attribute; cell += 2) run.push_back(static_cast<char>(image[cell]));
      if (attribute != current) {
        current = attribute;
        WriteTextInColor(door, attribute % 16, attribute / 16, run);
      } else {
        WriteText(door, run);
      }
    }
    if (row < kRepaintRows) WriteLine(door, "");
  }
}

void RunChatter(DoorSession& door) {
  SaveCursor(door);
  const platform::ScreenImage saved = door.screen.Save();
  ClearListWindow(door);
  ShowLogo(door, door.language.GetText(kTextChat));
  RunCommand(door, SysopCommandLine(door, door.config.ChatCommand.Get(), "", ""));
  RepaintScreen(door, saved);
  RestoreCursor(door);
}

}  // namespace kelvane
