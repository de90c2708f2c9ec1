#include "door/search/progress_bar.h"

#include "base/text_helpers.h"
#include "door/session/door_session.h"
#include "door/session/terminal_output.h"

namespace kelvane {

std::string ProgressBar::Cells() const {
  // The width stays within 0 to 26; one past the bar's end shows it full.
  return PadRight(Replicate(static_cast<std::int16_t>(width), kProgressBarChar), kProgressBarCells);
}

void ProgressBar::Advance() {
  width += step;
  if (width > kProgressBarCells || width < 1) step = -step;
}

void ProgressTick(DoorSession& door, ProgressBar& bar) {
  SetColor(door, door.config.StatusHighColor, door.config.StatusBackColor);
  WriteAt(door, kProgressBarColumn, static_cast<std::uint8_t>(door.config.AreaStatusY.Get()), bar.Cells());
  bar.Advance();
}

}  // namespace kelvane
