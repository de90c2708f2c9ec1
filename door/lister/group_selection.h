// The group list: the file groups of FGROUPS.RA the caller may see. Choosing
// one makes it the caller's FileGroup and leads straight into its area list
// (area_selection.h). Esc does nothing here; only Enter ends the list.
#pragma once

#include "door/session/door_session.h"

namespace kelvane {

void SelectGroup(DoorSession& door, bool start_mode);
void GroupCommand(DoorSession& door);

// The GROUP start mode: DrawFrame, SelectGroup(true), FindArea, LoadArea,
// ListCommand.
void GroupMode(DoorSession& door);

}  // namespace kelvane
