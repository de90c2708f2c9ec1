// The list menu's commands on the listing: FLAG, VIEW's key loop, TAGLiST
// and the help screen "?".
//
// FLAG and VIEW share one key loop (RunSpotLoop): it draws its own menu item
// selected and moves a highlight over the file names of the page with Up and
// Down (wrapping around the page); Enter runs the command's action on the
// highlighted file. The loop ends on the first key the menu reacts to other
// than the command's own hot key, and leaves it in MenuKey; the menu then
// acts on it (Left, Right or another hot key leave the command; Enter, Up,
// Down, Esc and Space come straight back to it). The highlight (SpotCursor)
// is shared, so V in FLAG goes on to VIEW on the same file.
//
// The tag list screen shows every tagged file, newest first: name, size and
// date, with language text 7 below. Up and Down select, D removes the
// selected tag, Enter goes back to the page. A list longer than the window
// scrolls; the screen's table grows with the list, so every tag can be
// reached and removed however many there are.
//
// The help screen shows ProgramDir + "KELVANE.NFO" in the listing window:
// "~" switches between HelpColor and HelpHighColor, "~~" is one "~", a byte 1
// is a page break; a key is waited for after each windowful.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/lister/lister_state.h"
#include "door/session/door_session.h"

namespace kelvane {

// The key loop of FLAG and VIEW, with the command's action on the file of
// FileSpot entry SpotCursor (an empty action does nothing).
void RunSpotLoop(DoorSession& door, const SpotAction& action);

// FLAG's action: tags the file of FileSpot entry `spot`, or takes its tag
// away when it has one, and moves the highlight on.
void FlagFile(DoorSession& door, std::uint8_t spot);

void FlagCommand(DoorSession& door);
// VIEW's key loop with ListerState::ViewAction (bound by the viewer).
void ViewCommand(DoorSession& door);
void TagListCommand(DoorSession& door);
void HelpCommand(DoorSession& door);
// The help screen of KELVANE.NFO's contents, read already.
void ShowHelpText(DoorSession& door, std::string_view contents);

// The date part of a DOS packed date and time as DD-MM-YYYY: 5 March 1996
// gives 05-03-1996.
std::string DateText(std::uint32_t packed_date_time);

}  // namespace kelvane
