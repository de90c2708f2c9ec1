// The keyword, new-files and combined searches over all file areas.
//
// A search runs in passes. Each pass asks for its answers (a keyword, a
// date, or both), scans FILES.RA for the areas with hits (area_scan.h) and
// shows each in the ordinary list screen with the search's browse menu:
//   MORE FLAG VIEW BACK TAGLiST NEXT! ? END!
// NEXT! (or MORE past the last page) goes on to the next area, END! stops
// the scan. When the scan has run to the end of FILES.RA without the last
// area being browsed, language text 10 says so. Then the last area with
// hits is loaded again (the page position as the caller left it), or, when
// nothing was found, language text 11 is shown over an empty listing, and
// the final menu runs:
//   MORE FLAG VIEW BACK TAGLiST AGAIN ? QUIT
// AGAIN (or MORE past the last page) starts the next pass at the prompts,
// with the keyword offered again and the progress bar going on where it
// stood; QUIT ends the search. An empty answer at a prompt ends it too, and
// so does a combined-search keyword of fewer than 2 characters.
//
// The prompts are language text 9 (keyword) and 12 (date) at column 3 of
// row 5, with the answer on row 6 (the combined search asks the keyword on
// rows 7 and 8, after the date). Answers are upper-cased. The date prompt
// offers the caller's last-call date (search_date.h for how a typed date is
// read).
//
// SearchKeyword and SearchDate (the lister state's filters) keep the values
// of the last pass when a search returns, as do the current area and the
// listing.
#pragma once

#include <cstdint>
#include <functional>

#include "door/search/search_kind.h"
#include "door/session/door_session.h"

namespace kelvane {

// What the searches keep for the whole run.
struct SearchState {
  // The year typed two-digit years are read against; the host's date
  // unless a test sets another.
  std::function<std::int32_t()> CurrentYear;
};

inline SearchState& Searches(DoorSession& door) {
  return door.State<SearchState>();
}

// Runs one search of the given kind until the caller leaves it.
void RunSearch(DoorSession& door, SearchKind kind);

void KeywordSearch(DoorSession& door);
void NewFilesSearch(DoorSession& door);
void CombinedSearch(DoorSession& door);

// The KEYWORD, NEWFILES and COMBI run modes. NEXT! and AGAIN, END! and QUIT
// are the lister's own NextCommand and QuitCommand, bound by the lister.
void WireSearches(DoorSession& door);

}  // namespace kelvane
