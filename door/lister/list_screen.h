// The file list screen: the frame of three bars, the status figures, and the
// listing window in which the loaded area is shown a page at a time.
//
// Screen regions, rows from the configuration:
//   LightbarY             the lightbar menu (menu_engine.h)
//   AreaStatusY           area name; tagged kilobytes, tagged files, kilobytes left
//   TimeStatusY           time the download of the tagged files needs; search marks
//   MessageY              notices (message_line.h)
//   DescStartY..DescEndY-1  the listing window
//
// A page is a run of consecutive ListLines from TopLine on. Its first row is
// always a file entry row (also when its line is the middle of a
// description); a file's further lines are description rows:
//
//   file entry row   col 3-14 FileName (12)  15 "!" when tagged  16-23 FileSize (8)
//                    24-29 "[" DownloadCount (3 digits at least) "] "
//                    30-78 the line's text
//   description row  col 3-29 blank, 30-78 the line's text
//
// Rows are blanked with ESC [K, description rows jump from column 3 to 30
// with one ESC [27C, and each field's colour is set once. Everything goes to
// both screens through the door's output primitives.
//
// After a page is drawn TopLine is the first line not shown, each line
// drawn remembers whether it stood on the window's first row (PageTop), and
// the FileSpot table lists the page's file entry rows for FLAG and VIEW.
// RewindPage walks TopLine back to the first line of the page last drawn:
// every screen that borrows the window ends with RewindPage and DrawPage.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

// What DrawStatus writes.
enum class StatusPart : std::uint8_t {
  kAll = 0,         // mode 0: both
  kAreaName = 1,    // mode 1: the area name
  kTagFigures = 2,  // mode 2: the tag figures and the transfer time
};

// The rows of the listing window: first to end - 1, kept on the screen's
// rows 1 to 24 whatever the configuration holds.
struct ListWindowRows {
  int first = 4;
  int end = 23;
  int rows() const { return end > first ? end - first : 0; }
};
ListWindowRows ListWindowOf(const DoorSession& door);

// Clears the screen and draws the three bars with their captions, and the
// search marks ", newfiles" and ", keyword" while those filters are set.
void DrawFrame(DoorSession& door);

// Writes the area name and/or the tag figures into the status bars.
void DrawStatus(DoorSession& door, StatusPart part);

// The allowance hook of GetKey: when the bars are on the screen, writes the
// tag figures again (the kilobytes left follow the allowance), leaving the
// cursor and the colour as they were, so that the key loop the sysop
// interrupted goes on where it stood.
void RedrawTagFigures(DoorSession& door);

// Blanks the rows of the listing window from column 3 on, in colour 7.
void ClearListWindow(DoorSession& door);

// Draws the page that starts at TopLine and advances TopLine past it. With
// no line left to show it draws nothing and, during a search, sets
// LeaveFlag and ContinueFlag (MORE then moves the search on). It is the
// MORE handler.
void DrawPage(DoorSession& door);

// Moves TopLine back to the first line of the page last drawn.
void RewindPage(DoorSession& door);

// BACK: draws the page before the one on screen; nothing on the first page.
void PageBack(DoorSession& door);

// RewindPage and DrawPage, for the screens that borrow the listing window.
// Over an empty listing, where DrawPage draws nothing, the window is
// cleared instead, so nothing of the borrowed screen stays behind.
void RedrawPage(DoorSession& door);

}  // namespace kelvane
