/*
 * Resolves a highlighted list entry to a DOS path, shows that file through the built-in or the
 * external viewer, and repairs the list screen afterwards. ViewSpotFile picks the route, and both
 * routes end in the same helpers, which redraw from the lister's shared state.
 */
#include "door/archive/viewer/view_action.h"

#include "base/text_helpers.h"
#include "door/archive/viewer/archive_view.h"
#include "door/archive/viewer/viewer_state.h"
#include "door/launch/external_programs.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/lister/logo.h"
#include "door/lister/menu_engine.h"
#include "door/session/door_log.h"

namespace kelvane {
namespace {

constexpr int kTextViewerStarts = 8;  // language text: shown while the external viewer runs

bool UsesBuiltInViewer(const DoorSession& door) {
  return door.config.ExternalViewer.length <= 1;
}

// The page again, with the highlight where it was.
void DrawPageKeepingSpot(DoorSession& door) {
  ListerState& state = Lister(door);
  // Saved first because rewinding and drawing the page may move the cursor. It is put back only if
  // the redrawn page still has that entry: a saved 4 with SpotCount 3 is dropped.
  const std::uint8_t spot = state.SpotCursor;
  RewindPage(door);
  DrawPage(door);
  if (spot <= state.SpotCount) state.SpotCursor = spot;
}

// The frame and the lightbar again, VIEW's item still selected: VIEW's
// key loop goes on after the action without drawing it again.
void DrawListFrame(DoorSession& door) {
  DrawFrame(door);
  DrawMenuItems(door);
  const ListerState& state = Lister(door);
  if (state.CurrentItem >= 1 && state.CurrentItem <= state.MenuItemCount) DrawMenuItem(door, state.CurrentItem, true);
}

void RunBuiltInViewer(DoorSession& door, const std::string& path) {
  ViewerState& viewer = Viewer(door);
  // Viewer state outlives one view, so a TextShown left from an earlier text would force a
  // needless frame redraw here.
  viewer.ViewerDepth = 0;
  viewer.TextShown = false;
  ViewFile(door, path);
  if (viewer.TextShown) DrawListFrame(door);
  DrawPageKeepingSpot(door);
  DrawStatus(door, StatusPart::kAll);
}

void RunExternalViewer(DoorSession& door, const std::string& path) {
  ClearListWindow(door);
  ShowLogo(door, door.language.GetText(kTextViewerStarts));
  RunCommand(door, ExternalViewerCommand(door, path));
  DrawListFrame(door);
  DrawStatus(door, StatusPart::kAll);
  DrawPageKeepingSpot(door);
}

}  // namespace

std::string SpotFilePath(DoorSession& door, std::uint8_t spot) {
  const ListerState& state = Lister(door);
  const AreaListing& listing = ListingOf(door);
  // The spot gives a listing line, and that line leads to its file's header.
  const FileHeader& header = listing.HeaderOf(listing.Line(state.Spot(spot).Line));
  return AddBackslash(state.Area.FilePath()) + header.FileName();
}

std::string ExternalViewerCommand(DoorSession& door, std::string_view dos_path) {
  // The path is passed separately from the template, so a file name containing *N keeps it
  // unexpanded.
  return SysopCommandLine(door, door.config.ExternalViewer.Get(), "@", InsertedPath(door, dos_path));
}

void ViewSpotFile(DoorSession& door, std::uint8_t spot) {
  const std::string path = SpotFilePath(door, spot);
  NoteUnmappedDrive(door, path);
  if (UsesBuiltInViewer(door)) {
    RunBuiltInViewer(door, path);
  } else {
    RunExternalViewer(door, path);
  }
}

}  // namespace kelvane
