// The sysop's status line on row 25 of the local screen.
//
// " " name(15) " of " location(15) " B" speed(6) " T" minutes left(5)
// " D" download allowance(5), padded to 80 columns, black on light grey. It
// is written straight into screen memory; the caller never sees it.
#pragma once

#include <string>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

std::string StatusLineText(const DoorSession& door);

// Writes the status line when row 25 does not already hold it.
void DrawStatusLine(DoorSession& door);

// Row 25 while a child program has the caller (the chat program, an
// external viewer): what a sysop watching the node sees instead of figures
// that stand still, in the status line's colours.
inline constexpr std::string_view kChildStatusText =
    " A child program has the caller: keys typed here are dropped until it ends";
void DrawChildStatusLine(DoorSession& door);

}  // namespace kelvane
