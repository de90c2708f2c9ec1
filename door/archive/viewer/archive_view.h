// ViewFile, the door's built-in file viewer: archives are listed entry by
// entry in the listing window, any other file is shown as text
// (text_view.h).
//
// The archive listing. The area status bar says "View: " and the archive's
// name; each row of the window shows one entry: its short name (column 3,
// FileNameColor) and " Orgsize ", " Compressed ", " Crc " with its sizes
// and CRC text (FileSizeColor). With R = DescEndY - DescStartY - 1 the
// window shows V + 1 rows, V the smaller of the entry count and R, from
// the top entry on; rows beyond the last entry are emptied. The current
// entry's name is highlighted in the tag bar colours; Up and Down move it,
// and when it leaves the rows shown the window moves by R entries. Only Q
// (or q) leaves the listing; Esc and other keys do nothing.
//
// Enter on an entry of a ZIP, ARJ or RAR archive extracts it into the
// node's extraction directory (extract_entry.h) and views it in its turn,
// one level deeper (ViewerDepth), which may again be an archive. The screen
// is kept in the screen file SessionDir + depth + ".KVL" meanwhile: after a
// text it is put back exactly from that file; after a nested listing the
// file is deleted and this listing's window and status are drawn again.
// The extracted file is deleted afterwards. Enter does nothing on an archive
// without entries, for an entry whose kind has no extractor (ARC, LHA), for
// an entry the archiver could not extract, and at the deepest nesting
// (kMaxViewerDepth).
//
// When ViewFile returns, MenuKey is 0, so VIEW's key loop reads keys itself.
#pragma once

#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

// Shows the file at a DOS path: its archive listing until Q, or its text.
// `shown_path` (when not empty) is the path the screens name instead: the
// entry's name in CP437 for a file extracted under a Unicode name.
void ViewFile(DoorSession& door, std::string_view dos_path, std::string_view shown_path = {});

}  // namespace kelvane
