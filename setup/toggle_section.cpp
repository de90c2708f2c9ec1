// The toggle section: the RemoteAccess version the board runs, 2.02 or 2.50.
#include "setup/sections.h"

namespace kelvcfg {
namespace {

constexpr int kPointerColumn = 4;
constexpr int kRow = 5;
constexpr int kValueColumn = 70;

}  // namespace

platform::DosError ToggleSection(ScreenToolkit& ui, kelvane::ConfigRecord& config) {
  DrawSectionFrame(ui, " Toggle section");
  ui.PutString(6, kRow, "I am using remote access version (compatible with)");
  for (;;) {
    ui.SetAttr(7, 0);
    // A value other than 0 or 1, possible only in a hand-made file, shows
    // no text.
    if (config.RaVersion == 0) ui.PutString(kValueColumn, kRow, "2.02");
    if (config.RaVersion == 1) ui.PutString(kValueColumn, kRow, "2.50");
    ui.SetAttr(14, 0);
    ui.PutChar(kPointerColumn, kRow, '>');
    ui.WaitKey(Keys({key::kEnter, key::kEsc, key::kSpace, key::kF1}));
    ui.PutChar(kPointerColumn, kRow, ' ');
    switch (ui.LastKey()) {
      case key::kEnter:
      case key::kSpace:
        config.RaVersion = config.RaVersion == 0 ? 1 : 0;
        break;
      case key::kF1:
        if (const platform::DosError error = ui.ShowHelp(help::kToggles); error != platform::DosError::kNone) {
          return error;
        }
        break;
      case key::kEsc:
        ui.SetLastKey(0);
        return platform::DosError::kNone;
      default:
        break;
    }
  }
}

}  // namespace kelvcfg
