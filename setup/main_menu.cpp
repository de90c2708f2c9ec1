// The main menu: four items, chosen with Up and Down, run with Enter.
#include "setup/sections.h"
#include "setup/setup_text.h"

namespace kelvcfg {
namespace {

constexpr int kItemColumn = 4;
constexpr int kFirstItemRow = 5;
// With the blank that DrawItems puts in front, an item covers 72 columns, 4 to 75.
constexpr std::uint8_t kItemWidth = 71;
constexpr int kExitItem = 4;

// Redraws every item on each call, so the previously selected one loses its highlight without
// being tracked.
void DrawItems(ScreenToolkit& ui, int selected) {
  for (int item = 1; item <= static_cast<int>(kMenuLabels.size()); ++item) {
    if (item == selected) {
      ui.SetAttr(15, 5);
    } else {
      ui.SetAttr(7, 0);
    }
    ui.PutString(kItemColumn, kFirstItemRow + item - 1,
                 " " + PadRight(kMenuLabels[static_cast<std::size_t>(item - 1)], kItemWidth, ' '));
  }
}

}  // namespace

void DrawSectionFrame(ScreenToolkit& ui, std::string_view title) {
  ui.ShowBackground();
  ui.SetAttr(15, 0);
  ui.PutString(49, 2, title);
  ui.PutString(49, 23, " Press F1 for help ");
  ui.PutString(3, 23, " Press ESC to return to the main menu ");
}

// The outer loop repaints the background after a section has used the screen; the inner one
// handles keys until Enter or Esc. The selection lives outside both, so the menu comes back on the
// item that was run. A DOS error from the help or a section goes straight to the caller.
platform::DosError MainMenu(ScreenToolkit& ui, kelvane::ConfigRecord& config) {
  ui.CursorOff();
  int selected = 1;
  for (;;) {
    ui.ShowBackground();
    for (;;) {
      DrawItems(ui, selected);
      // Shift+F1 ends this wait too, though it is not in the set; no branch below matches it, so
      // the items are just redrawn.
      ui.WaitKey(Keys({key::kEnter, key::kEsc, key::kF1, key::kUp, key::kDown}));
      const std::uint8_t pressed = ui.LastKey();
      if (pressed == key::kEnter || pressed == key::kEsc) break;
      if (pressed == key::kUp && selected > 1) --selected;
      if (pressed == key::kDown && selected < kExitItem) ++selected;
      if (pressed == key::kF1) {
        if (const platform::DosError error = ui.ShowHelp(help::kMainMenu); error != platform::DosError::kNone) {
          return error;
        }
      }
    }
    // Esc leaves from whichever item is selected; Enter on items 1 to 3 goes on to the switch.
    if (ui.LastKey() == key::kEsc || selected == kExitItem) break;
    platform::DosError error = platform::DosError::kNone;
    switch (selected) {
      case 1:
        error = CommandlineSection(ui, config);
        break;
      case 2:
        error = ColorSection(ui, config);
        break;
      case 3:
        error = ToggleSection(ui, config);
        break;
      default:
        break;
    }
    if (error != platform::DosError::kNone) return error;
  }
  ui.CursorOn();
  ui.GotoXY(1, 24);
  ui.SetLastKey(0);
  return platform::DosError::kNone;
}

}  // namespace kelvcfg
