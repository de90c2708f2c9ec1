// The message line: the lister's short notices on row MessageY, each shown
// with a small animation, and the idle tips.
//
// ShowMessage centres the text and animates it in one of six ways:
//   1 fade in: dark grey, light grey, white
//   2 the text closes in from both ends
//   3 the text opens from its middle
//   4 the text slides in at the left edge, runs to the right and slides out
//   5 the letters appear one by one in random order
//   6 the two halves slide in from the sides and meet
// Effects 2, 3 and 5, and the middle run of effect 4, stop at once when a
// key comes: the key is taken (it does not reach the menu) and the row is
// cleared. Every effect but 4 then waits up to about two seconds for a key
// and fades the text out. The cursor and colour are saved around it all.
//
// An idle tip is shown the same way but never takes a key: a key ends it at
// whatever step it has reached, the row is cleared, and the key stays
// waiting for the menu, as if no tip had run (a caller who presses Down and
// D in the tag list must delete the file Down moved to).
#pragma once

#include <cstdint>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

inline constexpr int kRandomEffect = 0;

// Shows `text` on the message row with `effect` 1 to 6, or a random one of
// them for 0. An empty text leaves the row as it was.
void ShowMessage(DoorSession& door, std::string_view text, int effect);

// Waits up to about two seconds for a key, and takes it if one came.
void WaitBriefly(DoorSession& door);

// The idle hook: while TipsOn is set and the language file holds at least
// 16 texts, shows one of the texts 16 and up, chosen at random, with a
// random effect. A tip never starts inside another.
void ShowTip(DoorSession& door);

}  // namespace kelvane
