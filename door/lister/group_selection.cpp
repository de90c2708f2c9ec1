#include "door/lister/group_selection.h"

#include <algorithm>
#include <vector>

#include "door/lister/area_selection.h"
#include "door/lister/area_selection_lists.h"
#include "door/lister/area_selection_scroll.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/lister/menu_engine.h"
#include "door/lister/message_line.h"
#include "door/session/door_end.h"
#include "door/session/terminal_output.h"

namespace kelvane {

namespace {

// Language text 4: no group the caller may enter.
constexpr int kNoGroupText = 4;

void DrawGroupRow(DoorSession& door, const std::vector<GroupRecord>& groups, std::int32_t entry, std::int32_t row,
                  bool selected) {
  if (selected) {
    SetColor(door, door.config.TagbarFg, door.config.TagbarBg);
  } else {
    SetColor(door, door.config.FileNameColor, 0);
  }
  const auto at_row = static_cast<std::uint8_t>(row);
  if (entry > static_cast<std::int32_t>(groups.size())) {
    WriteAt(door, kGroupRowColumn, at_row, GroupBlankRow());
    return;
  }
  WriteAt(door, kGroupRowColumn, at_row, GroupRowText(groups[static_cast<std::size_t>(entry - 1)].GroupName()));
}

}  // namespace

void SelectGroup(DoorSession& door, bool start_mode) {
  ClearListWindow(door);
  std::uint16_t chosen = 0;
  {
    const GroupListBuild build =
        BuildGroupList(door.paths.SystemDir, door.config.RaVersion, ListingRulesOf(door), door.board_files);
    CheckFileResult(build.failure);
    if (build.groups.empty()) {
      ShowMessage(door, door.language.GetText(kNoGroupText), kRandomEffect);
      RewindPage(door);
      DrawPage(door);
      return;
    }
    const ListWindowRows window = ListWindowOf(door);
    ListScroll list(static_cast<std::int32_t>(build.groups.size()), MaxGroupSpan(window.first, window.end),
                    static_cast<std::int32_t>(build.first_selected));
    ScrollingListView view;
    view.first_row = window.first + 1;
    view.draw_row = [&](std::int32_t entry, std::int32_t row) { DrawGroupRow(door, build.groups, entry, row, false); };
    view.mark_row = [&](std::int32_t entry, std::int32_t row, bool selected) {
      DrawGroupRow(door, build.groups, entry, row, selected);
    };
    RunScrollingList(door, list, view);
    chosen = build.groups[static_cast<std::size_t>(list.sel - 1)].GroupNumber();
    // The list may reach the row below the listing window, which no
    // clearing of the window touches: blank what it drew there.
    SetColor(door, 7, 0);
    for (std::int32_t row = std::max(view.first_row, window.end); row <= view.first_row + list.span; ++row) {
      WriteAt(door, kGroupRowColumn, static_cast<std::uint8_t>(row), GroupBlankRow());
    }
  }
  // The keys of the list are not left in MenuKey: the menu that ran GROUP
  // by its hot key would take the Enter that chose the group for an Enter of
  // its own and run GROUP again when the group has no area to list.
  door.exit_info.SetFileGroup(chosen);
  SelectArea(door, start_mode);
}

void GroupCommand(DoorSession& door) {
  SelectGroup(door, /*start_mode=*/false);
}

void GroupMode(DoorSession& door) {
  DrawFrame(door);
  SelectGroup(door, /*start_mode=*/true);
  FindArea(door);
  LoadArea(door, /*keyword_filter=*/false, /*date_filter=*/false);
  ListCommand(door);
}

}  // namespace kelvane
