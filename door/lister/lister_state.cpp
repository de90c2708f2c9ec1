/*
 * Gives the menu, the list screen and the door's stages their access to the one ListerState of the
 * session. FindArea and LoadArea build a FileBaseContext from the session, pass it to the file
 * base overloads of the same name, and turn a failed outcome into an end of the door. Callers
 * therefore get no error back and need no check.
 */
#include "door/lister/lister_state.h"

#include <utility>

#include "door/filebase/find_area.h"
#include "door/session/door_end.h"
#include "door/session/door_log.h"

namespace kelvane {

void BindMenuAction(DoorSession& door, MenuAction action, DoorStep step) {
  // The enum value is the index and is not range-checked, so it must lie below kMenuActionCount.
  Lister(door).Actions[static_cast<std::size_t>(action)] = std::move(step);
}

void RunMenuAction(DoorSession& door, MenuAction action) {
  // A copy: the handler may rebind actions while it runs.
  const DoorStep step = Lister(door).Actions[static_cast<std::size_t>(action)];
  if (step) step(door);
}

AreaListing& ListingOf(DoorSession& door) {
  ListerState& state = Lister(door);
  // Asking again after FreeListing allocates new pools, so a reference obtained before that must
  // not be kept.
  if (!state.Listing) {
    state.Listing = AreaListing::Allocate();
    if (!state.Listing) EndOnFileError(platform::FailureWithoutFile(platform::DosError::kNotEnoughMemory));
  }
  return *state.Listing;
}

void FreeListing(DoorSession& door) {
  Lister(door).Listing.reset();
}

bool SearchActive(const ListerState& state) {
  // Either filter is enough: an empty keyword with date 960101 is active, with date 0 it is not.
  return !state.Filters.SearchKeyword.empty() || state.Filters.SearchDate > 0;
}

FileBaseContext FileBaseContextOf(const DoorSession& door) {
  FileBaseContext context = MakeFileBaseContext(door.config, door.paths.SystemDir, door.current_area);
  // The context points into the session, so it must not outlive the door.
  context.files = &door.board_files;
  return context;
}

void EndOnFilesRaNotOpened(const platform::FileFailure& failure) {
  FatalError(kFilesRaOpenFailedMessage,
             WhereOnHost(failure.path) + ": " + std::string(platform::DosErrorName(failure.error)));
}

void FindArea(DoorSession& door) {
  const FindAreaResult result = FindArea(FileBaseContextOf(door), Lister(door).Area);
  switch (result.outcome) {
    case FindAreaOutcome::kDone:
      return;
    case FindAreaOutcome::kNotOpened:
      // Needs no break: the function is [[noreturn]], so control cannot fall into kFailed.
      EndOnFilesRaNotOpened(result.failure);
    case FindAreaOutcome::kFailed:
      EndOnFileError(result.failure);
  }
}

void LoadArea(DoorSession& door, bool keyword_filter, bool date_filter) {
  ListerState& state = Lister(door);
  const AreaLoadResult result =
      LoadArea(FileBaseContextOf(door), state.Filters, keyword_filter, date_filter, ListingOf(door));
  switch (result.outcome) {
    case AreaLoadOutcome::kLoaded:
    // A missing description file counts as a successful load; the area is then listed as empty.
    case AreaLoadOutcome::kNoDescriptionFile:
      return;
    case AreaLoadOutcome::kHeaderFileMissing:
      FatalError(result.fatal_message, WhereOnHost(result.failure.path));
    case AreaLoadOutcome::kFailed:
      EndOnFileError(result.failure);
  }
}

}  // namespace kelvane
