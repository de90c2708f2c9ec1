// The help viewer: paged screens of the plain-text help file KELVCFG.HLP.
//
// The text of screen n follows a line that begins with the tag "<n>" (n in
// decimal; the rest of the tag line is ignored) and runs up to the next line
// that begins with "<", or to the end of the file. A "~" switches white
// highlighting on and off and takes no column. Lines are read as DOS text:
// CR LF, LF or CR ends a line, Ctrl+Z ends the file, and a line is cut at
// 255 characters like every string of the program.
#include <algorithm>
#include <string>
#include <string_view>

#include "base/text_helpers.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "setup/screen_toolkit.h"
#include "setup/setup_text.h"

namespace kelvcfg {
namespace {

// Page layout: a page's text runs on rows 5 to 21 (row 4 stays blank), its
// key hint goes on row 23.
constexpr int kFirstRow = 4;
constexpr int kPageTopRow = 5;
constexpr int kLastTextRow = 21;
constexpr int kHintColumn = 3;
constexpr int kHintRow = 23;
constexpr int kTextColumn = 4;

constexpr char kCtrlZ = 0x1A;

// Hands out the lines of the help file's contents, up to a Ctrl+Z.
class LineReader {
 public:
  explicit LineReader(std::string_view contents) : rest_(contents.substr(0, contents.find(kCtrlZ))) {}

  // The next line, without its line end. False at the end of the file.
  bool Next(std::string& line) {
    if (rest_.empty()) return false;
    const std::size_t end = std::min(rest_.find_first_of("\r\n"), rest_.size());
    line.assign(rest_.substr(0, std::min(end, kelvane::kMaxStringLength)));
    std::size_t next = end;
    if (next < rest_.size()) {
      const char ending = rest_[next++];
      if (ending == '\r' && next < rest_.size() && rest_[next] == '\n') ++next;
    }
    rest_.remove_prefix(next);
    return true;
  }

 private:
  std::string_view rest_;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void ScreenToolkit::DrawHelpLine(std::string_view line, int row, bool& highlight) {
  SetAttr(7, 0);
  int column = kTextColumn;
  for (char c : line) {
    if (c != '~') {
      PutChar(column++, row, static_cast<std::uint8_t>(c));
    } else if (!highlight) {
      SetAttr(15, 0);
      highlight = true;
    } else {
      SetAttr(7, 0);
      highlight = false;
    }
  }
}

platform::DosError ScreenToolkit::ShowHelp(std::uint8_t screen_number) {
  platform::DosFile file;
  if (platform::DosFile::OpenForReading(help_file_, file) != platform::DosError::kNone) {
    MessageBox("Helpfile is not found (" + std::string(platform::DosFileName(help_file_)) + ")");
    last_key_ = 0;
    return platform::DosError::kNone;
  }
  std::string contents;
  if (const platform::DosError error = file.ReadToEnd(contents); error != platform::DosError::kNone) return error;
  // Only read: its close loses nothing.
  platform::IgnoreDosError(file.Close());
  ShowHelpText(contents, screen_number);
  return platform::DosError::kNone;
}

void ScreenToolkit::ShowHelpText(std::string_view contents, std::uint8_t screen_number) {
  LineReader reader(contents);
  const std::string tag = "<" + IntToStr(screen_number) + ">";
  std::string line;
  bool found = false;
  while (reader.Next(line)) {
    if (line.find(tag) != std::string::npos) {
      found = true;
      break;
    }
  }
  // Only a tag at the start of its line opens a screen; the search stops at
  // the first line that holds the tag anywhere.
  if (!found || !StartsWith(line, tag)) {
    MessageBox("Helpscreen not found");
    last_key_ = 0;
    return;
  }

  const platform::ScreenImage saved = screen_.Save();
  ShowBackground();
  int row = kFirstRow;
  bool highlight = false;
  bool first = true;
  for (;;) {
    if (first) {
      line = " ";  // keeps row 4 blank
      first = false;
    } else if (!reader.Next(line) || StartsWith(line, "<")) {
      break;
    }
    DrawHelpLine(line, row, highlight);
    ++row;
    if (row > kLastTextRow) {
      SetAttr(15, 0);
      PutString(kHintColumn, kHintRow, " Press enter for more ");
      WaitKey(Keys({key::kEnter}));
      ShowBackground();
      row = kPageTopRow;
    }
  }
  SetAttr(15, 0);
  PutString(kHintColumn, kHintRow, " Press enter ");
  WaitKey(Keys({key::kEnter}));
  screen_.Restore(saved);
  last_key_ = 0;
}

}  // namespace kelvcfg
