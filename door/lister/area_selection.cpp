/*
 * Lets the caller pick a file area from a scrolling list and makes it current in both the session
 * and the exit record. The list is built in full first, then run through callbacks that draw and
 * mark its rows. The key that ends it decides whether the new area is loaded or the old page is
 * rewound. The menu command and the start mode share this path and differ in what is drawn
 * afterwards.
 */
#include "door/lister/area_selection.h"

#include <vector>

#include "door/lister/area_selection_lists.h"
#include "door/lister/area_selection_scroll.h"
#include "door/lister/group_selection.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/lister/menu_engine.h"
#include "door/lister/message_line.h"
#include "door/session/door_end.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"

namespace kelvane {

namespace {

// Language text 3: no area the caller may enter.
constexpr int kNoAreaText = 3;

void DrawAreaRow(DoorSession& door, const std::vector<ListedArea>& areas, std::int32_t entry, std::int32_t row) {
  SetColor(door, door.config.FileNameColor, 0);
  const auto at_row = static_cast<std::uint8_t>(row);
  // Entries count from 1, so with 3 areas entry 3 is the last real one and entry 4 gets a blank
  // row.
  if (entry > static_cast<std::int32_t>(areas.size())) {
    WriteAt(door, kAreaRowColumn, at_row, AreaBlankRow());
    return;
  }
  const ListedArea& area = areas[static_cast<std::size_t>(entry - 1)];
  WriteAt(door, kAreaRowColumn, at_row, AreaNameText(area.record.AreaName()));
  // Carries no position of its own: the size follows on from where the name ended, so the name
  // must be written first.
  WriteText(door, AreaSizeText(area.size_kb));
}

// Only the name part of the selected row is highlighted; its size keeps the
// normal colour.
void MarkAreaRow(DoorSession& door, const std::vector<ListedArea>& areas, std::int32_t entry, std::int32_t row,
                 bool selected) {
  if (entry > static_cast<std::int32_t>(areas.size())) return;
  if (selected) {
    SetColor(door, door.config.TagbarFg, door.config.TagbarBg);
  } else {
    // Must match the colours DrawAreaRow uses, or a row would look different once the selection
    // has left it.
    SetColor(door, door.config.FileNameColor, 0);
  }
  WriteAt(door, kAreaRowColumn, static_cast<std::uint8_t>(row),
          AreaNameText(areas[static_cast<std::size_t>(entry - 1)].record.AreaName()));
}

// Runs the area list; the key that ended it (Enter or Esc) and the area
// selected then.
struct AreaChoice {
  std::uint8_t key = 0;
  std::uint16_t area = 0;
};

// The list must not be empty, because the selected entry is read even after Esc. SelectArea
// returns earlier when there are no areas.
AreaChoice RunAreaList(DoorSession& door, const AreaListBuild& build) {
  const ListWindowRows window = ListWindowOf(door);
  ListScroll list(static_cast<std::int32_t>(build.areas.size()), MaxAreaSpan(window.first, window.end),
                  static_cast<std::int32_t>(build.first_selected));
  ScrollingListView view;
  view.first_row = window.first + 1;
  view.before_rows = [&door] { ClearListWindow(door); };
  view.draw_row = [&](std::int32_t entry, std::int32_t row) { DrawAreaRow(door, build.areas, entry, row); };
  view.mark_row = [&](std::int32_t entry, std::int32_t row, bool selected) {
    MarkAreaRow(door, build.areas, entry, row, selected);
  };
  view.esc_ends = true;
  const std::uint8_t key = RunScrollingList(door, list, view);
  // The selection counts from 1 and the vector from 0: selection 1 is areas[0].
  return {key, build.areas[static_cast<std::size_t>(list.sel - 1)].record.AreaNumber()};
}

}  // namespace

// Read afresh on each call, so a group just stored in the exit record governs the next area list.
ListingRules ListingRulesOf(DoorSession& door) {
  const std::int32_t year = door.State<AreaSelectionState>().current_year();
  return ListingRules{
      .SecurityLevel = door.exit_info.SecurityLevel(),
      .CallerAge = CallerAge(door.exit_info.BirthDate(), year),
      .FileGroup = door.exit_info.FileGroup(),
  };
}

void SelectArea(DoorSession& door, bool start_mode) {
  ListerState& lister = Lister(door);
  {
    const AreaListBuild build = BuildAreaList(FileBaseContextOf(door), ListingRulesOf(door));
    // A failed build also comes back with no areas, so this check has to precede the empty test,
    // or a read error would pass for a caller without areas.
    CheckFileResult(build.failure);
    if (build.areas.empty()) {
      ShowMessage(door, door.language.GetText(kNoAreaText), kRandomEffect);
      RewindPage(door);
      DrawPage(door);
      return;
    }
    const AreaChoice choice = RunAreaList(door, build);
    if (choice.key == kKeyEnter) {
      // Set before FindArea and LoadArea, which work on the current area.
      door.current_area = choice.area;
      door.exit_info.SetFileArea(choice.area);
      FindArea(door);
      LoadArea(door, /*keyword_filter=*/false, /*date_filter=*/false);
      // A position in the old listing means nothing in the new one.
      lister.TopLine = 1;
      DrawStatus(door, StatusPart::kAreaName);
    } else {
      RewindPage(door);  // Esc: the area and its listing stay as they were
    }
  }  // the list's copies go here
  RestoreMenuState(door);
  SetColor(door, 7, 0);
  ClearListWindow(door);
  lister.MenuKey = 0;
  if (!start_mode) DrawPage(door);
}

void AreaCommand(DoorSession& door) {
  SelectArea(door, /*start_mode=*/false);
}

void AreaMode(DoorSession& door) {
  DrawFrame(door);
  SelectArea(door, /*start_mode=*/true);
  // After Esc nothing has been loaded yet, so the area is loaded here before it is listed; after
  // Enter this repeats the load.
  FindArea(door);
  LoadArea(door, /*keyword_filter=*/false, /*date_filter=*/false);
  ListCommand(door);
}

// The run mode's value is its index in the mode table. The group handlers are bound here too.
void WireAreaSelection(DoorSession& door) {
  door.stages.modes[static_cast<std::size_t>(RunMode::kGroup)] = GroupMode;
  door.stages.modes[static_cast<std::size_t>(RunMode::kArea)] = AreaMode;
  BindMenuAction(door, MenuAction::kArea, AreaCommand);
  BindMenuAction(door, MenuAction::kGroup, GroupCommand);
}

}  // namespace kelvane
