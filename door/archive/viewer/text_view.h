// The built-in viewer's text view: any file that is not an archive is shown
// over the whole screen, page by page.
//
// The screen is cleared and headed "Viewing file: " and the file's display
// name; the file follows in blocks of 512 bytes. Every LF counts a line and
// starts the next one at its first column (a text with LF alone, as Linux
// writes them, does not step to the right); BEL is never written; every
// other control byte shows as a blank, so the caller's terminal never acts on
// the file's bytes. A line is cut at column 79 and each character cut off
// counts as one line for the paging, so a page with long lines ends early.
// After 23 lines "-ENTER:ESC-" waits for Enter (the next page) or Esc (the
// rest of the file is skipped); at the end "-ENTER-" waits for Enter. The
// idle tips are off while it waits. While the text scrolls, the caller's
// terminal scrolls rows 1 to 24 only, as the local screen does above its
// status line, so both screens keep the same rows.
//
// A file that cannot be opened shows "File not found ?!?" on the message
// line, over the cleared screen; a file that cannot be read further is shown
// as far as it could be read. Either way the whole screen was used, and the
// viewer's text-shown flag says so.
#pragma once

#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

// `shown_path` (when not empty) is the path the header names instead: the
// entry's name in CP437 for a file extracted under a Unicode name.
void ShowTextFile(DoorSession& door, std::string_view dos_path, std::string_view shown_path = {});

}  // namespace kelvane
