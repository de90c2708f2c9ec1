// The scrolling list that the group list and the area list share.
//
// The list shows span + 1 entries, top to top + span, one a row from the
// row below DescStartY; span is the number of entries - 1, but at most
// DescEndY - DescStartY - 3 for the area list and DescEndY - DescStartY - 1
// for the group list (17 and 19 rows with DescStartY 4 and DescEndY 23).
// Up and Down move the selection sel one entry; when it leaves the rows
// shown the window is moved so that sel comes to its middle (top =
// sel - span div 2, kept at 1 or more) and drawn again.
//
// ListScroll is that arithmetic alone; RunScrollingList is the key loop on
// the door, with the drawing of rows left to the list that runs it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

// The largest span each list allows for the configured listing window.
std::int32_t MaxAreaSpan(std::int32_t desc_start_y, std::int32_t desc_end_y);
std::int32_t MaxGroupSpan(std::int32_t desc_start_y, std::int32_t desc_end_y);

struct ListScroll {
  // A list of `entries` (at least 1) entries with sel at `selected`. The span
  // is never below 0: a listing window too small for the list still shows
  // one row, so the selection can always be brought into view.
  ListScroll(std::int32_t entries, std::int32_t max_span, std::int32_t selected);

  std::int32_t entries = 1;
  std::int32_t span = 0;
  std::int32_t sel = 1;
  std::int32_t top = 1;

  // Step 1 of every drawing: moves top so that sel is in view.
  void AdjustTop();
  bool SelectedInView() const { return sel >= top && sel <= top + span; }
  // Up and Down move sel, never past the first or last entry; other keys
  // change nothing.
  void Move(std::uint8_t key);
};

// How one of the two lists is drawn and ended.
struct ScrollingListView {
  // The screen row of the window's first list row (DescStartY + 1).
  std::int32_t first_row = 1;
  // Called before the rows are drawn each time (the area list clears the
  // listing window); may be empty.
  std::function<void()> before_rows;
  // Draws entry `entry` (1 to entries, or past the last entry: a blank row)
  // at screen row `row` in the normal colours.
  std::function<void(std::int32_t entry, std::int32_t row)> draw_row;
  // Draws the selected entry's row highlighted, or normal again; only what
  // the highlight changes needs drawing.
  std::function<void(std::int32_t entry, std::int32_t row, bool selected)> mark_row;
  // Whether Esc ends the list (the area list) besides Enter.
  bool esc_ends = false;
};

// Runs the list until Enter (or Esc, where it ends the list) and returns
// that key; list.sel is the entry selected then.
std::uint8_t RunScrollingList(DoorSession& door, ListScroll& list, const ScrollingListView& view);

// The row texts: the group row at column 20, the area row's name part and
// size part from column 11, and the rows past the last entry.
inline constexpr std::uint8_t kGroupRowColumn = 20;
inline constexpr std::uint8_t kAreaRowColumn = 11;
// A name's bytes below 32 are shown as blanks.
std::string GroupRowText(std::string_view group_name);
std::string AreaNameText(std::string_view area_name);
std::string AreaSizeText(std::uint16_t size_kb);
std::string GroupBlankRow();
std::string AreaBlankRow();

}  // namespace kelvane
