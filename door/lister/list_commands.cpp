/*
 * Carries out the lister's commands that work on the files of the page, on the tag list and on the
 * help text. Flagging and viewing share RunSpotLoop, which moves a bar over the file names and
 * calls an action on Enter; the tag list and the help screen take over the listing window and
 * redraw the page when they end. They all work through the session's ListerState, where MenuKey
 * carries the last key back to the menu and SpotCursor remembers the bar's place between commands.
 */
#include "door/lister/list_commands.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_helpers.h"
#include "door/filebase/file_base_records.h"
#include "door/lister/list_screen.h"
#include "door/lister/menu_engine.h"
#include "door/lister/message_line.h"
#include "door/session/door_end.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"
#include "platform/dos_file.h"

namespace kelvane {
namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kNormalColor = 7;
constexpr std::uint8_t kNameWidth = 12;
constexpr std::uint8_t kTagMarkColumn = 15;
constexpr std::string_view kTagMark = "!";

constexpr int kTextAllowance = 2;  // language text: not enough allowance
constexpr int kTextNoHelp = 5;     // language text: KELVANE.NFO missing
constexpr int kTextNoTags = 6;     // language text: the tag list is empty
constexpr int kTextTagListHelp = 7;

// The tag list screen.
constexpr std::uint8_t kTagListColumn = 3;
// One wider than the bar drawn by DrawTagListName, so a black column stays between the bar and the
// size.
constexpr std::uint8_t kTagListNameWidth = 13;
constexpr std::uint8_t kTagListSizeWidth = 8;
constexpr std::uint8_t kTagListDateWidth = 10;
// Rows of the window the tag list leaves free: the help line on the last
// row and the row above it.
constexpr int kTagListSpareRows = 3;

// The help screen.
constexpr std::string_view kHelpFileName = "KELVANE.NFO";
constexpr char kHighlightSwitch = '~';
constexpr char kPageBreak = 1;
// Must list the same characters as kHighlightSwitch and kPageBreak, or HelpWriter would write a
// special one as plain text.
constexpr std::string_view kHelpSpecials = "~\x01";
constexpr char kEndOfText = 26;  // Ctrl-Z ends a DOS text file
constexpr int kHelpTextColumn = 3;
// With text starting in column 3, a row holds 75 characters, columns 3 to 77.
constexpr int kHelpStopColumn = 78;  // nothing is written from here on
constexpr std::size_t kHelpLineLength = 255;
// One megabyte; whatever follows in a longer file is not read.
constexpr std::size_t kHelpFileReadLimit = 1 << 20;

// True when the FileSpot table describes files of the listing now loaded:
// a table left from a listing since replaced is not used.
bool PageHasSpots(DoorSession& door) {
  const ListerState& state = Lister(door);
  const std::uint16_t lines = ListingOf(door).LineCount();
  if (state.SpotCount == 0) return false;
  for (std::uint8_t n = 1; n <= state.SpotCount; ++n) {
    const std::uint16_t line = state.Spot(n).Line;
    // Lines count from 1, so 0 or a number above the line count rejects the whole table.
    if (line < 1 || line > lines) return false;
  }
  return true;
}

// The spot's line must exist in the present listing, which is why RunSpotLoop asks PageHasSpots
// first.
void DrawSpotName(DoorSession& door, const FileSpot& spot, bool highlighted) {
  const AreaListing& listing = ListingOf(door);
  const FileHeader& header = listing.HeaderOf(listing.Line(spot.Line));
  if (highlighted) {
    SetColor(door, door.config.TagbarFg, door.config.TagbarBg);
  } else {
    SetColor(door, door.config.FileNameColor, kBlack);
  }
  WriteAt(door, spot.Column, spot.Row, PadRight(BlankControlBytes(header.FileNameView()), kNameWidth));
}

// --- The tag list screen.

struct TagListRow {
  std::string name;   // TagName as shown
  std::size_t index;  // the entry in the TagList, 0 the newest
};

// The indexes hold only until an entry is removed, so TagListCommand builds the table anew after
// each removal.
std::vector<TagListRow> TagListTable(const TagList& tags) {
  std::vector<TagListRow> table;
  table.reserve(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) table.push_back({BlankControlBytes(tags.Entry(i).TagNameView()), i});
  return table;
}

// Only the name is placed by column; size and date follow at the cursor, so the padding is what
// lines them up. The name starts in column 3, the size in 16 and the date in 24.
void DrawTagListRow(DoorSession& door, const TagEntry& entry, const TagListRow& row, int screen_row) {
  const ConfigRecord& config = door.config;
  SetColor(door, config.FileNameColor, kBlack);
  WriteAt(door, kTagListColumn, static_cast<std::uint8_t>(screen_row), PadRight(row.name, kTagListNameWidth));
  SetColor(door, config.FileSizeColor, kBlack);
  WriteText(door, PadRight(IntToStr(entry.TagSize()), kTagListSizeWidth));
  SetColor(door, config.DescriptionColor, kBlack);
  WriteText(door, PadRight(DateText(entry.TagDate()), kTagListDateWidth));
}

void DrawTagListName(DoorSession& door, const TagListRow& row, int screen_row, bool highlighted) {
  if (highlighted) {
    SetColor(door, door.config.TagbarFg, door.config.TagbarBg);
  } else {
    SetColor(door, door.config.FileNameColor, kBlack);
  }
  WriteAt(door, kTagListColumn, static_cast<std::uint8_t>(screen_row), PadRight(row.name, kNameWidth));
}

// Back to the page: the figures and the page as they were.
void LeaveTagList(DoorSession& door) {
  // Clears the key that ended the list, so the menu that ran the command does not take it for one
  // of its own.
  Lister(door).MenuKey = 0;
  DrawStatus(door, StatusPart::kTagFigures);
  RedrawPage(door);
}

// --- The help screen.

// The lines of a text file: CR LF, LF or a lone CR end a line, Ctrl-Z ends
// the file, and a line keeps its first 255 characters.
std::vector<std::string> TextLines(std::string_view contents) {
  std::vector<std::string> lines;
  // Without a Ctrl-Z, find gives npos and the minimum falls back to the full length.
  const std::size_t end = std::min(contents.find(kEndOfText), contents.size());
  std::size_t start = 0;
  while (start < end) {
    std::size_t stop = start;
    while (stop < end && contents[stop] != '\r' && contents[stop] != '\n') ++stop;
    // Only the stored text is cut; stop is already at the real line end, so the excess is dropped
    // and does not become a line of its own.
    lines.emplace_back(contents.substr(start, std::min(stop - start, kHelpLineLength)));
    // The two tests in this order take CR LF as one ending, while two LFs give an empty line
    // between them. An ending at the very end of the text adds no empty line.
    if (stop < end && contents[stop] == '\r') ++stop;
    if (stop < end && contents[stop] == '\n') ++stop;
    start = stop;
  }
  return lines;
}

// Reads the help file; false when it cannot be opened.
bool ReadHelpFile(DoorSession& door, std::string& contents) {
  // Only a failed open is reported as false; results of the later steps go to CheckFileResult.
  platform::DosFile file;
  if (platform::DosFile::OpenForReading(door.paths.drives, door.paths.ProgramDir + std::string(kHelpFileName), file) !=
      platform::DosError::kNone) {
    return false;
  }
  std::uint64_t size = 0;
  CheckFileResult(file, file.Size(size), platform::FileOperation::kRead);
  // The string must have its full size before the read, which fills it in place; afterwards it is
  // cut to the bytes that really came.
  contents.assign(static_cast<std::size_t>(std::min<std::uint64_t>(size, kHelpFileReadLimit)), '\0');
  std::size_t count = 0;
  CheckFileResult(
      file,
      file.Read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(contents.data()), contents.size()), count),
      platform::FileOperation::kRead);
  CheckFileResult(file, file.Close(), platform::FileOperation::kClose);
  contents.resize(count);
  return true;
}

// Writes the help text a line at a time, the characters of one colour
// together.
class HelpWriter {
 public:
  explicit HelpWriter(DoorSession& door) : door_(door), window_(ListWindowOf(door)), row_(window_.first) {}

  // Every line starts in the plain colour, so a switch left open does not reach the next line. In
  // "a~b~~c" the a is plain, and "b~c" is highlighted.
  void Line(std::string_view line) {
    SetColor(door_, door_.config.HelpColor, kBlack);
    highlight_ = false;
    StartRow();
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      // A doubled switch stands for the character itself and has to be tested before the single
      // one. Of three in a row, the first two give one "~" and the third switches the colour.
      if (c == kHighlightSwitch && i + 1 < line.size() && line[i + 1] == kHighlightSwitch) {
        Put(kHighlightSwitch);
        ++i;
      } else if (c == kHighlightSwitch) {
        // The waiting characters belong to the old colour and must go out before it changes.
        Flush();
        highlight_ = !highlight_;
        SetColor(door_, highlight_ ? door_.config.HelpHighColor : door_.config.HelpColor, kBlack);
      } else if (c == kPageBreak) {
        // The page so far must be written before the wait for a key. The rest of the line then
        // goes on at the top of the cleared window, and the next line takes the row below, even if
        // nothing followed the break.
        Flush();
        GetKey(door_);
        ClearListWindow(door_);
        row_ = window_.first;
        StartRow();
        highlight_ = false;
        SetColor(door_, door_.config.HelpColor, kBlack);
      } else {
        // The plain characters up to the next special one, at once.
        const std::size_t run_end = std::min(line.find_first_of(kHelpSpecials, i), line.size());
        Put(line.substr(i, run_end - i));
        // The loop adds the one back. The character at i is not special, so the run has at least
        // one character and the loop moves forward.
        i = run_end - 1;
      }
    }
    Flush();
    ++row_;
    // The end row lies outside the window: with first 4 and end 7, the lines go on rows 4, 5 and
    // 6, then a key is awaited.
    if (row_ >= window_.end) {
      GetKey(door_);
      ClearListWindow(door_);
      row_ = window_.first;
    }
  }

 private:
  // Writing an empty text only moves the cursor; Flush later writes from wherever it stands.
  void StartRow() {
    WriteAt(door_, kHelpTextColumn, static_cast<std::uint8_t>(row_), "");
    column_ = kHelpTextColumn;
  }
  void Put(char c) { Put(std::string_view(&c, 1)); }
  // As many of the characters as fit before the stop column.
  void Put(std::string_view run) {
    // At column 70 a run of 20 gets 8 places and column_ becomes 78; from then on the room is 0
    // and the rest of the line is dropped, not wrapped.
    const std::size_t room = static_cast<std::size_t>(std::max(kHelpStopColumn - column_, 0));
    const std::size_t taken = std::min(run.size(), room);
    const std::size_t at = pending_.size();
    pending_.resize(at + taken);
    std::transform(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(taken),
                   pending_.begin() + static_cast<std::ptrdiff_t>(at), BlankControlByte);
    column_ += static_cast<int>(taken);
  }
  void Flush() {
    if (pending_.empty()) return;
    WriteText(door_, pending_);
    pending_.clear();
  }

  DoorSession& door_;
  // Must stay declared before row_, whose starting value is read from it in the constructor.
  ListWindowRows window_;
  int row_;
  // The column the next character will take, counting those still in pending_.
  int column_ = kHelpTextColumn;
  bool highlight_ = false;
  // Characters of the current colour not yet written; emptied before each change of colour or row.
  std::string pending_;
};

}  // namespace

// Runs the bar until a key comes that belongs to another menu item; that key stays in MenuKey for
// the menu to act on. The action runs on Enter with the number of the spot under the bar, and may
// move SpotCursor itself.
void RunSpotLoop(DoorSession& door, const SpotAction& action) {
  ListerState& state = Lister(door);
  // Kept so that the same menu item is drawn normal again at the end, whatever CurrentItem is by
  // then.
  const std::uint8_t own = state.CurrentItem;
  DrawMenuItem(door, own, true);
  std::string local_keys = state.ValidKeys;
  // The item's own hot key is taken out of the ending keys, so pressing it again does not leave
  // the loop.
  std::replace(local_keys.begin(), local_keys.end(), static_cast<char>(state.Item(own).HotKey()), ' ');
  state.MenuKey = 0;

  // With no file to point at, one key is read and handed straight to the menu.
  if (!PageHasSpots(door)) {
    state.MenuKey = ReadMenuKey(door);
  } else {
    do {
      // Asked again on each round, because an action or a key may have changed the listing or the
      // spots.
      if (!PageHasSpots(door)) break;
      // The cursor may come from a page with more files, so it is brought into range before use.
      if (state.SpotCursor < 1 || state.SpotCursor > state.SpotCount) state.SpotCursor = 1;
      // A copy, so the bar is removed where it was drawn even if the table changes during the wait
      // for a key.
      const FileSpot spot = state.Spot(state.SpotCursor);
      DrawSpotName(door, spot, true);
      state.MenuKey = ReadMenuKey(door);
      DrawSpotName(door, spot, false);
      if (state.MenuKey == kKeyEnter) {
        // An empty action makes Enter do nothing.
        if (action) action(door, state.SpotCursor);
      } else if (state.MenuKey == kKeyUp) {
        --state.SpotCursor;
      } else if (state.MenuKey == kKeyDown) {
        ++state.SpotCursor;
      }
      // Wraps at both ends. With 5 spots, up from 1 gives 0 and then 5, and down from 5 gives 6
      // and then 1; a step made by the action wraps the same way.
      if (state.SpotCursor == 0) {
        state.SpotCursor = state.SpotCount;
      } else if (state.SpotCursor > state.SpotCount) {
        state.SpotCursor = 1;
      }
    } while (local_keys.find(static_cast<char>(state.MenuKey)) == std::string::npos);
  }
  DrawMenuItem(door, own, false);
}

// Works as a switch: it tries to tag the file, and if that adds nothing it tries to untag it.
// Either success updates the mark and the figures.
void FlagFile(DoorSession& door, std::uint8_t spot) {
  ListerState& state = Lister(door);
  const AreaListing& listing = ListingOf(door);
  const FileSpot place = state.Spot(spot);
  const ListLine& line = listing.Line(place.Line);
  const FileHeader& header = listing.HeaderOf(line);

  const TagOutcome outcome =
      state.Tags.TagFile(header, line.RecordNo, door.current_area, door.exit_info.DownloadLimit());
  if (outcome == TagOutcome::kAdded) {
    SetColor(door, door.config.TagCharColor, kBlack);
    WriteAt(door, kTagMarkColumn, place.Row, kTagMark);
    DrawStatus(door, StatusPart::kTagFigures);
    // Steps to the next file, so repeated Enter flags one after another; RunSpotLoop wraps it
    // after the last.
    ++state.SpotCursor;
    return;
  }
  if (outcome == TagOutcome::kOverAllowance) ShowMessage(door, door.language.GetText(kTextAllowance), kRandomEffect);
  // Also tried after the allowance message; when nothing is untagged, mark and cursor stay as they
  // are.
  if (state.Tags.UntagFile(header)) {
    SetColor(door, kNormalColor, kBlack);
    WriteAt(door, kTagMarkColumn, place.Row, " ");
    DrawStatus(door, StatusPart::kTagFigures);
    ++state.SpotCursor;
  }
}

void FlagCommand(DoorSession& door) {
  RunSpotLoop(door, FlagFile);
}

void ViewCommand(DoorSession& door) {
  // The action is copied: the viewer may be rebound while it runs.
  const SpotAction action = Lister(door).ViewAction;
  RunSpotLoop(door, action);
}

// Three nested loops: the outer one rebuilds the list after a removal, the middle one redraws the
// rows when the list scrolls, and the inner one moves the bar. Enter leaves, D removes the entry
// under the bar.
void TagListCommand(DoorSession& door) {
  ListerState& state = Lister(door);
  const ListWindowRows window = ListWindowOf(door);
  // Counts from 1, as top does, so the table is read at sel - 1. It lives outside the loops to
  // keep its place after a removal.
  std::size_t sel = 1;
  for (;;) {
    if (state.Tags.empty()) {
      ShowMessage(door, door.language.GetText(kTextNoTags), kRandomEffect);
      return;
    }
    const std::size_t count = state.Tags.size();
    // After the last of 5 entries is removed, the bar falls back to entry 4.
    sel = std::min(sel, count);
    std::size_t top = 1;
    ClearListWindow(door);
    const std::vector<TagListRow> table = TagListTable(state.Tags);
    SetColor(door, door.config.StatusTextColor, kBlack);
    WriteAt(door, kTagListColumn, static_cast<std::uint8_t>(window.end - 1),
            BlankControlBytes(door.language.GetText(kTextTagListHelp)));

    const std::size_t most_rows = static_cast<std::size_t>(std::max(window.rows() - kTagListSpareRows, 0));
    // One less than the rows shown, since top + span is drawn too. An 18 row window gives at most
    // 15, so 16 entries, a free row and the help line. The count is at least 1 here, so the
    // subtraction cannot wrap.
    const std::size_t span = std::min(count - 1, most_rows);
    for (;;) {
      if (sel < top) top = sel;
      // Scrolls just far enough: with top 1, span 15 and sel 17, top becomes 2.
      if (top + span < sel) top = sel - span;
      for (std::size_t e = top; e <= top + span; ++e) {
        DrawTagListRow(door, state.Tags.Entry(table[e - 1].index), table[e - 1],
                       window.first + static_cast<int>(e - top));
      }
      DrawStatus(door, StatusPart::kTagFigures);

      for (;;) {
        const int row = window.first + static_cast<int>(sel - top);
        DrawTagListName(door, table[sel - 1], row, true);
        state.MenuKey = static_cast<std::uint8_t>(UpCase(static_cast<char>(GetKey(door))));
        DrawTagListName(door, table[sel - 1], row, false);
        if (state.MenuKey == kKeyDown && sel < count) ++sel;
        if (state.MenuKey == kKeyUp && sel > 1) --sel;
        // The bar may have moved one entry outside the visible rows; leaving the loop lets the
        // middle one scroll before it is drawn again.
        if (state.MenuKey == kKeyEnter || state.MenuKey == 'D' || sel < top || sel > top + span) break;
      }
      if (state.MenuKey == kKeyEnter) {
        LeaveTagList(door);
        return;
      }
      if (state.MenuKey == 'D') break;
    }
    state.Tags.RemoveAt(table[sel - 1].index);
    // Removing the last entry goes straight back to the page, without the message an empty list
    // gets at the start.
    if (state.Tags.empty()) {
      LeaveTagList(door);
      return;
    }
  }
}

void HelpCommand(DoorSession& door) {
  std::string contents;
  // The file is read before the screen is touched, so when it cannot be opened the list stays up
  // under the message.
  if (!ReadHelpFile(door, contents)) {
    ShowMessage(door, door.language.GetText(kTextNoHelp), kRandomEffect);
    return;
  }
  ShowHelpText(door, contents);
}

void ShowHelpText(DoorSession& door, std::string_view contents) {
  ClearListWindow(door);
  // A window without rows gets no text, as the writer would start outside it; the key is still
  // awaited and the page redrawn.
  if (ListWindowOf(door).rows() > 0) {
    HelpWriter writer(door);
    for (const std::string& line : TextLines(contents)) writer.Line(line);
  }
  GetKey(door);
  RedrawPage(door);
}

// Day, month, year: the 5th of March 1998 becomes 05-03-1998, ten characters, as wide as the tag
// list's date column.
std::string DateText(std::uint32_t packed_date_time) {
  const DosDate date = DosDateOf(packed_date_time);
  return ZeroPad(static_cast<std::uint16_t>(date.day), 2) + "-" + ZeroPad(static_cast<std::uint16_t>(date.month), 2) +
         "-" + ZeroPad(static_cast<std::uint16_t>(date.year), 4);
}

}  // namespace kelvane
