// The background of every screen of the setup program: the product name as
// a title logo across rows 1 to 3, a dark-grey frame from (2, 2) to
// (79, 23) with breaks in it, and the makers' group name written downwards
// in the left frame line from row 6 and in the right one from row 12. The
// sections write their titles and key hints over the frame on rows 2 and 23
// and use rows 4 to 22 inside it.
#pragma once

#include "platform/text_screen.h"

namespace kelvcfg {

// The picture as 4000 bytes of screen memory: character, attribute, cell
// after cell, row after row.
const platform::ScreenImage& BackgroundScreen();

}  // namespace kelvcfg
