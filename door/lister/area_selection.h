// Area and group selection: the caller moves between the file areas and
// file groups they may see, with the scrolling lists of
// area_selection_scroll.h drawn in the listing window.
//
//   AreaCommand   the AREA item of the list menu: SelectArea(false)
//   GroupCommand  the GROUP item: SelectGroup(false) (group_selection.h)
//   /AREA, /GROUP the start modes: the frame, the selection in its start
//                 form (it returns with the chosen area current instead of
//                 drawing its page), then the chosen area is listed.
//
// The choice is the caller's on the BBS too: the group chosen goes into the
// FileGroup of EXITINFO.BBS at once, the area into FileArea (and
// CurrentArea) on Enter in the area list, and the exit routine writes the
// record back. Esc in the area list keeps the area and the page that were
// shown before.
#pragma once

#include <cstdint>
#include <functional>

#include "door/lister/area_selection_rules.h"
#include "door/session/door_session.h"

namespace kelvane {

// The program-wide state of area selection: where the current year comes
// from (the system date; tests put in a year of their own).
struct AreaSelectionState {
  std::function<std::int32_t()> current_year = SystemYear;
};

// The listing rules for the caller of this session: SecurityLevel, the age
// from BirthDate and the current year, FileGroup.
ListingRules ListingRulesOf(DoorSession& door);

// The area list of the caller's current group. In start mode it returns
// after the choice without drawing the page; from the menu it draws the
// page of the new area, or the page shown before after Esc.
void SelectArea(DoorSession& door, bool start_mode);
void AreaCommand(DoorSession& door);

// The AREA start mode: DrawFrame, SelectArea(true), FindArea, LoadArea,
// ListCommand.
void AreaMode(DoorSession& door);

// Binds the AREA and GROUP menu actions and the AREA and GROUP start modes.
void WireAreaSelection(DoorSession& door);

}  // namespace kelvane
