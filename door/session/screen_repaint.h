// Drawing a saved local screen again on both screens.
//
// After a full-screen program or viewer the door puts back a screen it kept
// (a copy of the 4000 bytes of local screen memory): it clears both
// screens, then writes rows 1 to 24, columns 1 to 79, cell by cell through
// the output primitives, setting the colour only where it differs from the
// cell before (starting from light grey on black) and ending each of rows 1
// to 23 with a line break. Column 80 and row 25 (the status line) are not
// written, so nothing scrolls. Control bytes among the saved characters are
// written as blanks, so the caller's terminal never acts on them.
#pragma once

#include <cstdint>
#include <span>

#include "door/session/door_session.h"
#include "platform/text_screen.h"

namespace kelvane {

void RepaintScreen(DoorSession& door, std::span<const std::uint8_t, platform::kScreenBytes> image);

}  // namespace kelvane
