// The lister's program-wide state, and the door's forms of the file base
// operations that work on it.
//
// One ListerState lives in the session (door.State<ListerState>(), or
// Lister(door)) for the whole run. It holds
//   - the menu state of the lightbar engine (menu_engine.h): the active
//     items in slots 1 to 10, the selected item, the keys the running menu
//     reacts to, the last key read, and the leave and continue flags that
//     handlers set to end a run of the menu;
//   - the listing position of the list screen (list_screen.h): TopLine and
//     the FileSpot table of the file entry rows on the page last drawn;
//   - the loaded area: the two listing pools, the current AreaRecord and the
//     search filters that LoadArea, DrawFrame and DrawPage read;
//   - the TagList;
//   - the handlers of the menu actions. Menu items name their handler by a
//     MenuAction; the subsystems bind their functions to the actions
//     (BindMenuAction) when they are wired into the door. An action without a
//     function does nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "door/filebase/area_listing.h"
#include "door/filebase/area_loader.h"
#include "door/filebase/file_base_paths.h"
#include "door/filebase/file_base_records.h"
#include "door/lister/menu_item.h"
#include "door/lister/tag_list.h"
#include "door/session/door_session.h"

namespace kelvane {

inline constexpr std::size_t kMenuSlotCount = 10;
// A page has at most one file entry row per screen row.
inline constexpr std::size_t kFileSpotCapacity = 25;

// One file entry row of the page on screen: where its name stands and the
// listing line drawn there.
struct FileSpot {
  std::uint8_t Column = 3;
  std::uint8_t Row = 0;
  std::uint16_t Line = 0;  // the ListLine number, 1 to LineCount
};

// What VIEW does with the file of FileSpot entry `spot` when Enter is
// pressed in its key loop (list_commands.h). The action keeps SpotCursor as
// it found it when it redraws the page, so the highlight stays on the file.
using SpotAction = std::function<void(DoorSession& door, std::uint8_t spot)>;

struct ListerState {
  // --- Menu state.
  std::array<MenuItem, kMenuSlotCount> MenuItems{};  // slots 1 to 10: use Item(n)
  std::uint16_t MenuItemCount = 0;
  std::uint8_t CurrentItem = 1;
  std::string ValidKeys;      // Esc, Enter, the cursor keys and the items' hot keys
  std::uint8_t MenuKey = 0;   // the last key read by the menu or an interactive handler
  bool LeaveFlag = false;     // set by a handler: the run of the menu ends
  bool ContinueFlag = false;  // set with LeaveFlag by NEXT! and AGAIN; cleared by the searches
  bool TipsOn = true;         // idle tips shown; the archive viewer clears it while a file is shown
  // The screen_clears count of the session when DrawFrame drew the bars:
  // while it is still the count, the bars are on the screen.
  std::optional<std::uint32_t> FrameDrawnAfterClear;

  MenuItem& Item(std::uint8_t n) { return MenuItems[n - 1]; }
  const MenuItem& Item(std::uint8_t n) const { return MenuItems[n - 1]; }

  // --- Listing position.
  std::uint16_t TopLine = 1;                            // the line the next page starts with
  std::array<FileSpot, kFileSpotCapacity> FileSpots{};  // entries 1 to SpotCount: use Spot(n)
  std::uint8_t SpotCount = 0;
  std::uint8_t SpotCursor = 1;  // the entry FLAG and VIEW work on

  FileSpot& Spot(std::uint8_t n) { return FileSpots[n - 1]; }
  const FileSpot& Spot(std::uint8_t n) const { return FileSpots[n - 1]; }

  // --- The loaded area.
  std::unique_ptr<AreaListing> Listing;  // the pools: allocated at start, freed at the normal end
  AreaRecord Area;                       // the current AreaRecord
  SearchFilters Filters;                 // SearchKeyword, SearchDate

  // --- The files tagged for download.
  TagList Tags;

  // --- The handlers of the menu actions, and VIEW's action on a file.
  std::array<DoorStep, kMenuActionCount> Actions;
  SpotAction ViewAction;
};

inline ListerState& Lister(DoorSession& door) {
  return door.State<ListerState>();
}

// Binds the function a menu action runs (replacing an earlier one).
void BindMenuAction(DoorSession& door, MenuAction action, DoorStep step);
// Runs the function bound to an action; nothing for an unbound one.
void RunMenuAction(DoorSession& door, MenuAction action);

// The listing pools, allocated on first use; the door ends with DOS error 8
// when the memory cannot be had.
AreaListing& ListingOf(DoorSession& door);
// Frees the pools (the normal end).
void FreeListing(DoorSession& door);

// True while a search filter is set: SearchKeyword not empty or SearchDate
// above 0. MORE past the last page then moves the search on.
bool SearchActive(const ListerState& state);

// What the file base operations need of the session: FileBaseDir,
// SystemDir, RaVersion and CurrentArea.
FileBaseContext FileBaseContextOf(const DoorSession& door);

// Makes the record of area CurrentArea the current AreaRecord. FILES.RA
// missing ends the door with "Unable to open FILES.RA"; a failed read ends
// it with the DOS error number.
void FindArea(DoorSession& door);

// Ends the door with "Unable to open FILES.RA"; the log says where it was
// looked for and why it could not be opened.
[[noreturn]] void EndOnFilesRaNotOpened(const platform::FileFailure& failure);

// Loads area CurrentArea into the pools with the filters switched on as
// asked, reading the filters of the lister state. It does not move TopLine:
// after loading a new area the caller sets TopLine to 1. A missing header
// file beside a present description file ends the door with its message; a
// failed read or seek with the DOS error number.
void LoadArea(DoorSession& door, bool keyword_filter, bool date_filter);

}  // namespace kelvane
