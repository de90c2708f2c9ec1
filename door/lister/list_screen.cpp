/*
 * Draws the listing screen: the frame with its three bars, the area name and tag figures in them,
 * and the page of files in the window between. DrawFrame clears the screen and so comes first;
 * DrawStatus fills the blanks its captions leave. DrawPage writes lines from TopLine on, marks the
 * line that begins the page, and leaves TopLine behind the last line shown. Paging back and
 * redrawing rely on those marks to find where a page began. DrawPage also fills the FileSpot
 * table, which ties screen rows to listing lines for the highlight.
 */
#include "door/lister/list_screen.h"

#include <algorithm>
#include <string>

#include "base/text_helpers.h"
#include "door/filebase/file_base_paths.h"
#include "door/lister/lister_state.h"
#include "door/session/door_end.h"
#include "door/session/terminal_output.h"
#include "platform/dos_file.h"

namespace kelvane {
namespace {

constexpr char kRightHalfBlock = '\xDE';
constexpr char kLeftHalfBlock = '\xDD';
constexpr int kBarFirstColumn = 2;
constexpr int kBarInnerWidth = 76;

// The fields of the status bars (DrawFrame's captions leave them blank).
constexpr std::uint8_t kCaptionColumn = 30;
// These columns must match the captions in DrawFrame: its text starts in column 30 with "[", so
// the first figure stands at 31, the count at 45 and the kb left at 64.
constexpr std::uint8_t kAreaNameColumn = 4;
constexpr std::uint8_t kAreaNameWidth = 25;
constexpr std::uint8_t kTaggedKbColumn = 31;
constexpr std::uint8_t kTaggedKbWidth = 5;
constexpr std::uint8_t kTaggedCountColumn = 45;
constexpr std::uint8_t kTaggedCountWidth = 3;
constexpr std::uint8_t kKbLeftColumn = 64;
constexpr std::uint8_t kKbLeftWidth = 5;
constexpr std::uint8_t kTransferTimeColumn = 31;
constexpr std::uint8_t kStatusFigureColor = 15;  // white, whatever StatusHighColor holds

// The file entry row.
constexpr std::uint8_t kNameColumn = 3;
constexpr std::uint8_t kNameWidth = 12;
constexpr std::uint8_t kSizeWidth = 8;
// Name 3 to 14, tag mark 15, size 16 to 23 and "[nnn] " 24 to 29 put the text at column 30.
constexpr std::uint8_t kTextColumn = 30;
constexpr int kLastTextColumn = 78;
constexpr char kTagMark = '!';

constexpr std::uint8_t kNormalColor = 7;
constexpr std::uint8_t kBlack = 0;

constexpr std::string_view kEndOfArea = "[end of area]";

// Configuration words can be larger than a screen coordinate; clamping turns 300 into 255, where a
// plain cast would wrap it to 44.
std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Fills columns 2 to 79: a half block, 76 blanks in the bar's background, and the other half
// block. The ends are drawn on black so that the bar seems to begin and stop in the middle of a
// cell.
void DrawBar(DoorSession& door, std::uint16_t row) {
  const ConfigRecord& config = door.config;
  SetColor(door, config.SideCharsColor, kBlack);
  WriteAt(door, kBarFirstColumn, Byte(row), std::string(1, kRightHalfBlock));
  SetColor(door, config.SideCharsColor, config.StatusBackColor);
  WriteText(door, std::string(kBarInnerWidth, ' '));
  SetColor(door, config.SideCharsColor, kBlack);
  WriteText(door, std::string(1, kLeftHalfBlock));
}

// Blanks rows [from, end) from column 3 on, in colour 7 on black.
void ClearRows(DoorSession& door, int from, int end) {
  SetColor(door, kNormalColor, kBlack);
  for (int row = from; row < end; ++row) {
    // Writing an empty text only places the cursor for the clear that follows.
    WriteAt(door, kNameColumn, Byte(row), "");
    ClearToEndOfLine(door);
  }
}

// The text of a line as it is shown: CR and LF left out, control bytes as
// blanks, at most `room` characters (the rest would pass column 78).
std::string ShownLine(const AreaListing& listing, const ListLine& line, int room) {
  // Skipped CR and LF bytes do not use up room, and each control byte becomes one blank, so an
  // index in the result is also a column offset on screen. MarkKeyword depends on that.
  std::string shown;
  for (const std::uint8_t byte : listing.LineBytes(line)) {
    if (static_cast<int>(shown.size()) >= room) break;
    if (byte == '\r' || byte == '\n') continue;
    shown.push_back(BlankControlByte(static_cast<char>(byte)));
  }
  return shown;
}

// Columns 3 to 29 of a file entry row (further right when the download
// count has more than three digits).
void DrawEntryFields(DoorSession& door, const FileHeader& header, bool tagged, int row) {
  const ConfigRecord& config = door.config;
  SetColor(door, config.FileNameColor, kBlack);
  WriteAt(door, kNameColumn, Byte(row), PadRight(BlankControlBytes(header.FileNameView()), kNameWidth));
  SetColor(door, config.TagCharColor, kBlack);
  WriteText(door, std::string(1, tagged ? kTagMark : ' '));
  SetColor(door, config.FileSizeColor, kBlack);
  WriteText(door, PadRight(IntToStr(header.FileSize()), kSizeWidth));
  SetColor(door, config.DownloadCountColor, kBlack);
  WriteText(door, "[" + ZeroPad(header.DownloadCount(), 3) + "] ");
}

// The search keyword over its first occurrence in the row's shown text, in
// the tag bar colours, the letters in upper case.
void MarkKeyword(DoorSession& door, const std::string& keyword, const std::string& shown, int text_column, int row) {
  if (keyword.empty()) return;
  // Only the row's text is put in upper case, so the keyword must be in upper case already to be
  // found. A keyword split over two rows, or cut off at the right edge, gets no mark.
  const std::size_t at = UpperStr(shown).find(keyword);
  if (at == std::string::npos) return;
  // The mark goes where the text stands: one column further right for each
  // digit of a download count beyond three.
  SetColor(door, door.config.TagbarFg, door.config.TagbarBg);
  WriteAt(door, Byte(text_column + static_cast<int>(at)), Byte(row), keyword);
  // Puts the background back to black so that the bar colour does not run into what is written
  // next.
  SetColor(door, door.config.TagbarFg, kBlack);
}

// Walks TopLine back to the nearest line above it that began a page.
void WalkBackToPageTop(ListerState& state, const AreaListing& listing) {
  int top = std::min<int>(state.TopLine, listing.LineCount() + 1);
  do {
    --top;
  } while (top >= 1 && listing.Line(static_cast<std::uint16_t>(top)).PageTop != 1);
  state.TopLine = static_cast<std::uint16_t>(std::max(top, 0));
}

}  // namespace

// Rows from first up to, but not including, end. The limits keep the window off row 0 and off the
// last screen row, whatever the configuration says.
ListWindowRows ListWindowOf(const DoorSession& door) {
  ListWindowRows rows;
  rows.first = std::max<int>(door.config.DescStartY.Get(), 1);
  rows.end = std::min<int>(door.config.DescEndY.Get(), platform::kScreenRows);
  return rows;
}

void DrawFrame(DoorSession& door) {
  const ConfigRecord& config = door.config;
  ListerState& state = Lister(door);
  ClearScreen(door);
  // Taken after the clear above, so that RedrawTagFigures can tell from a changed count that the
  // frame may no longer be on screen.
  state.FrameDrawnAfterClear = door.screen_clears;
  for (const ConfigWord& row : {config.LightbarY, config.AreaStatusY, config.TimeStatusY}) DrawBar(door, row.Get());
  SetColor(door, config.StatusTextColor, config.StatusBackColor);
  WriteAt(door, kCaptionColumn, Byte(config.AreaStatusY.Get()),
          "[" + std::string(5, ' ') + "] kb in [" + std::string(3, ' ') + "] files tagged [" + std::string(5, ' ') +
              "] kb left");
  WriteAt(door, 4, Byte(config.TimeStatusY.Get()), "Time needed for transfer");
  WriteAt(door, kCaptionColumn, Byte(config.TimeStatusY.Get()), "[" + std::string(7, ' ') + "] minutes");
  // Both notes continue at the cursor, right behind "minutes".
  if (state.Filters.SearchDate > 0) WriteText(door, ", newfiles");
  if (!state.Filters.SearchKeyword.empty()) WriteText(door, ", keyword");
}

void DrawStatus(DoorSession& door, StatusPart part) {
  const ConfigRecord& config = door.config;
  ListerState& state = Lister(door);
  const std::uint8_t area_row = Byte(config.AreaStatusY.Get());
  if (part == StatusPart::kAll || part == StatusPart::kAreaName) {
    SetColor(door, config.StatusTextColor, config.StatusBackColor);
    WriteAt(door, kAreaNameColumn, area_row, PadRight(BlankControlBytes(state.Area.AreaName()), kAreaNameWidth));
  }
  if (part == StatusPart::kAll || part == StatusPart::kTagFigures) {
    const std::uint16_t limit = door.exit_info.DownloadLimit();
    SetColor(door, kStatusFigureColor, config.StatusBackColor);
    // The padding wipes out digits of a longer earlier figure: 0 after 100 is written as "0" and
    // four blanks.
    WriteAt(door, kTaggedKbColumn, area_row, PadRight(IntToStr(state.Tags.TaggedKb()), kTaggedKbWidth));
    WriteAt(door, kTaggedCountColumn, area_row, PadRight(IntToStr(state.Tags.TaggedCount()), kTaggedCountWidth));
    WriteAt(door, kKbLeftColumn, area_row, PadRight(IntToStr(state.Tags.KbLeft(limit)), kKbLeftWidth));
    WriteAt(door, kTransferTimeColumn, Byte(config.TimeStatusY.Get()),
            state.Tags.TransferTime(door.exit_info.BaudRate()));
  }
}

// Can be called in the middle of other output: it puts the cursor and the colour back as they
// were. When the screen has been cleared since DrawFrame it does nothing, as the figures would
// land on some other screen.
void RedrawTagFigures(DoorSession& door) {
  if (Lister(door).FrameDrawnAfterClear != door.screen_clears) return;
  const int column = door.screen.CursorX();
  const int row = door.screen.CursorY();
  const std::uint8_t attribute = door.screen.Attribute();
  DrawStatus(door, StatusPart::kTagFigures);
  WriteAt(door, Byte(column), Byte(row), "");
  // The attribute holds the background in its upper four bits: 0x1F gives foreground 15 and
  // background 1.
  SetColor(door, attribute % 16, attribute / 16);
}

void ClearListWindow(DoorSession& door) {
  const ListWindowRows window = ListWindowOf(door);
  ClearRows(door, window.first, window.end);
}

// Shows one page from TopLine on. If the text file cannot be opened, or TopLine is already past
// the end, the rows on screen stay as they are.
void DrawPage(DoorSession& door) {
  ListerState& state = Lister(door);
  AreaListing& listing = ListingOf(door);
  const ConfigRecord& config = door.config;
  const ListWindowRows window = ListWindowOf(door);

  // The FileSpot table describes the page on screen. An empty listing has
  // no file on screen, whatever page was shown before it was loaded; past
  // the last page the page on screen stays, and so does its table.
  if (listing.LineCount() == 0) {
    state.SpotCount = 0;
    state.SpotCursor = 1;
  }

  platform::DosFile text_file;
  if (platform::DosFile::OpenForReading(door.paths.drives, TextPath(config.FileBaseDir.Get(), door.current_area),
                                        text_file) != platform::DosError::kNone) {
    return;
  }
  if (state.TopLine > listing.LineCount()) {
    if (SearchActive(state)) {
      state.LeaveFlag = true;
      state.ContinueFlag = true;
    }
    CheckFileResult(text_file, text_file.Close(), platform::FileOperation::kClose);
    return;
  }

  int row = window.first;
  // Reset only now that a new page is certain to be drawn; the early returns above must leave the
  // table fitting the old page.
  state.SpotCount = 0;
  state.SpotCursor = 1;
  const std::string& keyword = state.Filters.SearchKeyword;
  while (state.TopLine <= listing.LineCount() && row < window.end) {
    const std::uint16_t number = state.TopLine;
    ListLine& line = listing.Line(number);
    // Set or taken away for each line drawn, because page limits shift with the starting line. An
    // old mark left inside a page would stop the walk back too early.
    line.PageTop = row == window.first ? 1 : 0;
    int text_column = kTextColumn;
    // A description that runs over from the page before gets its file's fields again in the first
    // row, so that the file can be highlighted here too. Its text is read again for the same
    // reason: the lines below take their bytes from it.
    if (line.FirstLine == 1 || row == window.first) {
      const FileHeader& header = listing.HeaderOf(line);
      if (state.SpotCount < kFileSpotCapacity) {
        ++state.SpotCount;
        state.Spot(state.SpotCount) = FileSpot{kNameColumn, Byte(row), number};
      }
      DrawEntryFields(door, header, state.Tags.IsTagged(header), row);
      CheckFileResult(listing.ReadDescription(text_file, header));
      SetColor(door, config.DescriptionColor, kBlack);
      // Taken from the cursor, as a download count of 1234 moves the text to column 31 and leaves
      // 48 columns instead of 49.
      text_column = door.screen.CursorX();
      const std::string shown = ShownLine(listing, line, kLastTextColumn - text_column + 1);
      WriteText(door, shown);
      ClearToEndOfLine(door);
      // Must follow the clear: marking leaves the cursor inside the text, and clearing from there
      // would wipe out the rest of it.
      MarkKeyword(door, keyword, shown, text_column, row);
    } else {
      WriteAt(door, kNameColumn, Byte(row), "");
      ClearToEndOfLine(door);
      door.screen.MoveCursor(kTextColumn, row);
      // The local cursor was moved by the line before; the caller's terminal is moved separately,
      // 27 columns right from column 3, to reach the same column 30.
      SendRemote(door, "\x1b[27C");
      SetColor(door, config.DescriptionColor, kBlack);
      const std::string shown = ShownLine(listing, line, kLastTextColumn - kTextColumn + 1);
      WriteText(door, shown);
      MarkKeyword(door, keyword, shown, text_column, row);
    }
    ++state.TopLine;
    ++row;
  }

  ClearRows(door, row, window.end);
  CheckFileResult(text_file, text_file.Close(), platform::FileOperation::kClose);
  // Shown when the listing ended with at least one row free, and written after the clearing, which
  // would blank it. In a window of 19 rows, 18 lines leave room for it and 19 do not.
  if (state.TopLine > listing.LineCount() && row < window.end) {
    SetColor(door, config.DescriptionColor, kBlack);
    WriteAt(door, kNameColumn, Byte(window.end - 1), kEndOfArea);
  }
}

// Takes TopLine from behind the page on screen back to that page's first line, or to 1 when no
// mark is found.
void RewindPage(DoorSession& door) {
  ListerState& state = Lister(door);
  WalkBackToPageTop(state, ListingOf(door));
  if (state.TopLine < 1) state.TopLine = 1;
}

void PageBack(DoorSession& door) {
  ListerState& state = Lister(door);
  const AreaListing& listing = ListingOf(door);
  const std::uint16_t remembered = state.TopLine;
  WalkBackToPageTop(state, listing);
  if (state.TopLine <= 1) {
    state.TopLine = remembered;
    return;
  }
  WalkBackToPageTop(state, listing);
  if (state.TopLine < 1) state.TopLine = 1;
  DrawPage(door);
}

void RedrawPage(DoorSession& door) {
  RewindPage(door);
  // For an empty listing DrawPage returns before it blanks any row, so whatever covered the window
  // has to be cleared here.
  if (ListingOf(door).LineCount() == 0) ClearListWindow(door);
  DrawPage(door);
}

}  // namespace kelvane
