// VIEW's action: Enter on a file of the page in VIEW's key loop
// (list_commands.h) shows that file, and the list screen comes back with
// the highlight on the same file.
//
// The file is the current area's FilePath, with a backslash added unless it
// ends in one, and the file's FileName.
//   - With an ExternalViewer of at most one character the built-in viewer
//     shows it (archive_view.h). When that used the whole screen, the frame
//     and the lightbar are drawn again; then the page and the status bars,
//     the area name included (the archive listing writes its "View: " line
//     over it).
//   - Otherwise the listing window is cleared, the logo is shown with
//     language text 8, and the ExternalViewer command runs through the
//     interpreter, with its "@" replaced by the file's host path, quoted for
//     the shell, and the macros *C, *N and *H expanded; then the whole list
//     screen is drawn again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

// The DOS path of the file of FileSpot entry `spot`.
std::string SpotFilePath(DoorSession& door, std::uint8_t spot);

// The external viewer's command line for a file (a DOS path).
std::string ExternalViewerCommand(DoorSession& door, std::string_view dos_path);

// VIEW's action on FileSpot entry `spot`.
void ViewSpotFile(DoorSession& door, std::uint8_t spot);

}  // namespace kelvane
