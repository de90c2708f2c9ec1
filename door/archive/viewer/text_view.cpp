#include "door/archive/viewer/text_view.h"

#include <array>
#include <cstdint>
#include <string>

#include "base/text_helpers.h"
#include "door/archive/archive.h"
#include "door/archive/viewer/viewer_state.h"
#include "door/lister/lister_state.h"
#include "door/lister/message_line.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"
#include "platform/dos_file.h"

namespace kelvane {
namespace {

constexpr std::uint8_t kBlack = 0;
constexpr std::size_t kBlockSize = 512;
constexpr std::size_t kFlushSize = 4096;  // output collected before it is written
constexpr int kFirstLineCount = 3;        // the heading and the empty line under it
constexpr int kLinesPerPage = 23;
constexpr int kCutColumn = 80;  // nothing is written from this column on
constexpr char kLineFeed = '\n';
constexpr char kReturn = '\r';
constexpr char kBell = '\a';
constexpr std::string_view kNotFound = "File not found ?!?";
// The caller's terminal scrolls rows 1 to 24 only while the text runs, as
// the local screen does above its status line, so both show the same rows;
// afterwards the whole screen is its own again.
constexpr std::string_view kScrollAboveStatusLine = "\x1b[1;24r";
constexpr std::string_view kScrollWholeScreen = "\x1b[r";

// Switches the idle tips off for as long as it lives, on again afterwards.
class TipsOff {
 public:
  explicit TipsOff(DoorSession& door) : state_(Lister(door)) { state_.TipsOn = false; }
  ~TipsOff() { state_.TipsOn = true; }
  TipsOff(const TipsOff&) = delete;
  TipsOff& operator=(const TipsOff&) = delete;

 private:
  ListerState& state_;
};

// Reads keys until one of the two comes; returns it.
std::uint8_t WaitForKey(DoorSession& door, std::uint8_t one, std::uint8_t other) {
  TipsOff tips(door);
  for (;;) {
    const std::uint8_t key = GetKey(door);
    if (key == one || key == other) return key;
  }
}

// The file's bytes as they go to the screens, with the line count and the
// column the local cursor stands in. Output is collected and written in one
// piece up to each page prompt; the column is followed here the way the
// local teletype moves it (the text never reaches column 80, so it never
// wraps).
class TextPager {
 public:
  TextPager(DoorSession& door, int column) : door_(door), column_(column) {}

  // Takes one byte of the file; false when the caller stopped the display.
  bool Take(char byte) {
    if (byte == kLineFeed) {
      if (column_ != 1) out_.push_back(kReturn);
      out_.push_back(kLineFeed);
      column_ = 1;
      ++lines_;
    } else if (byte == kBell) {
      return true;
    } else if (column_ < kCutColumn) {
      if (byte == kReturn) {
        out_.push_back(kReturn);
        column_ = 1;
      } else {
        out_.push_back(BlankControlByte(byte));
        ++column_;
      }
    } else {
      // Cut off behind column 79: one line for the paging. A CR still ends
      // the line, so the next one starts in the first column.
      ++lines_;
      if (byte == kReturn) {
        out_.push_back(kReturn);
        column_ = 1;
      }
    }
    if (lines_ > kLinesPerPage) return Page();
    if (out_.size() >= kFlushSize) Flush();
    return true;
  }

  void Flush() {
    if (out_.empty()) return;
    WriteText(door_, out_);
    out_.clear();
  }

 private:
  // The prompt between pages; false on Esc.
  bool Page() {
    lines_ = 1;
    Flush();
    SetColor(door_, door_.config.GlobalTextColor, kBlack);
    WriteText(door_, std::string(1, kReturn) + "-ENTER:ESC-");
    SetColor(door_, door_.config.UserInputColor, kBlack);
    const std::uint8_t key = WaitForKey(door_, kKeyEnter, kKeyEsc);
    WriteText(door_, std::string(1, kReturn));
    ClearToEndOfLine(door_);
    column_ = 1;
    return key != kKeyEsc;
  }

  DoorSession& door_;
  std::string out_;
  int column_;
  int lines_ = kFirstLineCount;
};

}  // namespace

void ShowTextFile(DoorSession& door, std::string_view dos_path, std::string_view shown_path) {
  ViewerState& viewer = Viewer(door);
  const ConfigRecord& config = door.config;
  SendRemote(door, kScrollAboveStatusLine);
  ClearScreen(door);
  SetColor(door, config.GlobalTextColor, kBlack);
  WriteLine(door, "Viewing file: " + BlankControlBytes(ShortDisplayName(shown_path.empty() ? dos_path : shown_path)));
  WriteLine(door, "");
  SetColor(door, config.UserInputColor, kBlack);
  viewer.TextShown = true;

  platform::DosFile file;
  if (platform::DosFile::OpenForReading(door.paths.drives, dos_path, file) != platform::DosError::kNone) {
    SendRemote(door, kScrollWholeScreen);
    ShowMessage(door, kNotFound, kRandomEffect);
    return;
  }
  TextPager pager(door, door.screen.CursorX());
  std::array<std::uint8_t, kBlockSize> block{};
  bool going = true;
  while (going) {
    std::size_t count = 0;
    if (file.Read(block, count) != platform::DosError::kNone || count == 0) break;
    for (std::size_t i = 0; i < count && going; ++i) going = pager.Take(static_cast<char>(block[i]));
  }
  pager.Flush();
  // Only read: its close loses nothing.
  platform::IgnoreDosError(file.Close());

  SetColor(door, config.GlobalTextColor, kBlack);
  WriteText(door, std::string(1, kReturn) + "-ENTER-");
  ClearToEndOfLine(door);
  WaitForKey(door, kKeyEnter, kKeyEnter);
  SendRemote(door, kScrollWholeScreen);
}

}  // namespace kelvane
