/*
 * Shows a file to the caller, as a list of entries if it is an archive and as text otherwise.
 * ViewFile makes that choice; in a listing, Enter extracts the entry and calls ViewFile on the
 * result, so archives inside archives open by recursion up to kMaxViewerDepth. The levels share
 * the session's viewer state: ViewerDepth selects each level's files, and TextShown tells the
 * level above how much of the screen it has to put back.
 */
#include "door/archive/viewer/archive_view.h"

#include <algorithm>
#include <optional>
#include <string>

#include "archivers/archiver_args.h"
#include "base/text_helpers.h"
#include "door/archive/archive_listing.h"
#include "door/archive/viewer/extract_entry.h"
#include "door/archive/viewer/screen_file.h"
#include "door/archive/viewer/text_view.h"
#include "door/archive/viewer/viewer_state.h"
#include "door/lister/chatter.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"
#include "platform/dos_file.h"

namespace kelvane {
namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kStatusColumn = 4;
constexpr std::uint8_t kStatusWidth = 24;
constexpr std::uint8_t kNameColumn = 3;
constexpr std::uint8_t kNameWidth = 12;
constexpr std::uint8_t kNumberWidth = 10;
constexpr std::uint8_t kCrcWidth = 8;
// Characters 5 to 16 of ShortDisplayName: the name behind "...\" or the
// four blanks.
constexpr std::size_t kShortNameStart = 4;

// Clamps before narrowing: 300 becomes 255, where a bare cast would wrap to 44.
std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// One archive's listing on the screen.
class ListingWindow {
 public:
  ListingWindow(DoorSession& door, std::string_view path, std::string_view shown_path, const ArchiveListing& listing)
      : door_(door),
        path_(path),
        shown_path_(shown_path.empty() ? path : shown_path),
        // The listing's reader is shared with every nested view, which
        // re-initialises it: what this level needs of it is kept here.
        kind_(listing.reader().extractor_kind()),
        listing_(listing) {
    const ListWindowRows window = ListWindowOf(door);
    first_row_ = window.first;
    // In a window of 20 rows both values are at most 19, and the rows from top to top + shown_ are
    // 20. An archive of 5 entries draws 6, the last one blank.
    step_ = std::max(window.rows() - 1, 1);
    shown_ = std::min<int>(listing.count(), window.rows() - 1);
    // A window without rows would give -1.
    shown_ = std::max(shown_, 0);
  }

  void Run() {
    ClearListWindow(door_);
    DrawStatus();
    int current = 1;
    int top = 1;
    // The outer loop scrolls and redraws the rows; the inner one moves the highlight and is left
    // when the selection goes out of view or a nested view has closed.
    for (;;) {
      if (current < top) top = std::max(1, top - step_);
      // With a step of 19, going down from entry 20 to 21 moves top from 1 to 20, so the old last
      // row stays visible as the new first.
      if (current > top + shown_) top += step_;
      DrawRows(top);
      for (;;) {
        const int row = first_row_ + current - top;
        // Entries are numbered from 1, so an empty archive has none to draw or open, though Q
        // still works.
        if (Count() > 0) DrawName(current, row, true);
        const std::uint8_t key = static_cast<std::uint8_t>(UpCase(static_cast<char>(GetKey(door_))));
        Lister(door_).MenuKey = key;
        // The highlight comes off before the key is acted on, while row still belongs to current.
        if (Count() > 0) DrawName(current, row, false);
        if (key == 'Q') return;
        if (key == kKeyEnter && Count() > 0) {
          OpenEntry(listing_.entry(static_cast<std::uint16_t>(current)));
          // The nested view has drawn over the rows, so they must be drawn again.
          break;
        }
        if (key == kKeyUp && current > 1) --current;
        if (key == kKeyDown && current < Count()) ++current;
        if (current < top || current > top + shown_) break;
      }
    }
  }

 private:
  int Count() const { return listing_.count(); }

  void DrawStatus() {
    const ConfigRecord& config = door_.config;
    const std::string name = ShortDisplayName(shown_path_).substr(kShortNameStart, kShortNameLength);
    SetColor(door_, config.StatusHighColor, config.StatusBackColor);
    WriteAt(door_, kStatusColumn, Byte(config.AreaStatusY.Get()),
            PadRight("View: " + BlankControlBytes(name), kStatusWidth));
  }

  void DrawName(int number, int row, bool highlighted) {
    const ConfigRecord& config = door_.config;
    if (highlighted) {
      SetColor(door_, config.TagbarFg, config.TagbarBg);
    } else {
      SetColor(door_, config.FileNameColor, kBlack);
    }
    const ArchiveEntry& entry = listing_.entry(static_cast<std::uint16_t>(number));
    // Names come from the archive and can hold control bytes, which the terminal would obey. The
    // padding wipes what is left of a longer name drawn in this row before.
    WriteAt(door_, kNameColumn, Byte(row), PadRight(BlankControlBytes(entry.short_name), kNameWidth));
  }

  void DrawRows(int top) {
    const ConfigRecord& config = door_.config;
    for (int number = top; number <= top + shown_; ++number) {
      const int row = first_row_ + number - top;
      // Past the last entry the row is cleared, or it would still show an entry from before the
      // scroll.
      if (number > Count()) {
        WriteAt(door_, kNameColumn, Byte(row), "");
        ClearToEndOfLine(door_);
        continue;
      }
      const ArchiveEntry& entry = listing_.entry(static_cast<std::uint16_t>(number));
      DrawName(number, row, false);
      SetColor(door_, config.FileSizeColor, kBlack);
      // Written without a position: it carries on behind the name that DrawName has just put in
      // this row.
      WriteText(door_, " Orgsize " + PadRight(IntToStr(entry.uncompressed_size), kNumberWidth) + " Compressed " +
                           PadRight(IntToStr(entry.compressed_size), kNumberWidth) + " Crc " +
                           PadRight(BlankControlBytes(entry.crc_text), kCrcWidth));
    }
  }

  // Enter on an entry: extract it and view it one level deeper.
  void OpenEntry(const ArchiveEntry& entry) {
    ViewerState& viewer = Viewer(door_);
    if (viewer.ViewerDepth >= kMaxViewerDepth) return;
    const std::uint16_t depth = static_cast<std::uint16_t>(viewer.ViewerDepth + 1);
    const std::optional<std::string> extracted = ExtractEntry(door_, path_, entry.full_name, kind_, depth);
    if (!extracted) return;

    // Raised only once the extraction has succeeded, so the early returns above leave the depth as
    // it was.
    viewer.ViewerDepth = depth;
    const platform::ResolvedPath screen_file = ScreenFilePath(door_, depth);
    // Kept in memory too, in case the screen file could not be written.
    const platform::ScreenImage screen = door_.screen.Save();
    SaveScreenFile(door_, screen_file);
    const SavedCursor cursor = door_.saved_cursor;

    // The file has the entry's name as stored; the screens name it as listed.
    const std::size_t directory_end = extracted->find_last_of('\\');
    // If there is no backslash, npos + 1 wraps to 0 and the directory part is empty.
    const std::string shown = extracted->substr(0, directory_end + 1) + archivers::FileNamePart(entry.display_name);
    ViewFile(door_, *extracted, shown);

    // A nested listing leaves TextShown false and needs just this window redrawn. After a text the
    // whole screen is put back, from the file or else from the copy in memory.
    if (viewer.TextShown) {
      if (!RestoreScreenFile(door_, screen_file)) {
        // RestoreCursor is given no position, so the one remembered before the nested view goes
        // back into the session first.
        door_.saved_cursor = cursor;
        RepaintScreen(door_, screen);
        RestoreCursor(door_);
      }
    } else {
      // A screen file left behind is removed at the next start as well.
      platform::IgnoreDosError(platform::DeleteDosFile(screen_file));
      // The nested listing may have filled more rows than this one does.
      ClearListWindow(door_);
      DrawStatus();
    }
    viewer.ViewerDepth = static_cast<std::uint16_t>(depth - 1);
    DiscardExtraction(door_, depth);
  }

  DoorSession& door_;
  std::string path_;
  std::string shown_path_;
  ExtractorKind kind_;
  // Not a copy: the listing must outlive the window, as it does in ViewFile, where it lives until
  // Run has returned.
  const ArchiveListing& listing_;
  int first_row_ = 4;
  int step_ = 18;   // R: how far the window moves
  int shown_ = 18;  // V: the rows drawn are top to top + V
};

}  // namespace

void ViewFile(DoorSession& door, std::string_view dos_path, std::string_view shown_path) {
  ViewerState& viewer = Viewer(door);
  const std::optional<ArchiveListing> listing = CreateArchiveListing(viewer.registry, door.paths.drives, dos_path);
  if (listing) {
    ListingWindow(door, dos_path, shown_path, *listing).Run();
    viewer.TextShown = false;
  } else {
    ShowTextFile(door, dos_path, shown_path);
  }
  // Run leaves the Q that closed the listing in MenuKey; clearing it keeps later readers from
  // taking it as a key of their own.
  Lister(door).MenuKey = 0;
}

}  // namespace kelvane
