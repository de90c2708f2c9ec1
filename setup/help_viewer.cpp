// The help viewer: paged screens of the plain-text help file KELVCFG.HLP.
//
// The text of screen n follows a line that begins with the tag "<n>" (n in
// decimal; the rest of the tag line is ignored) and runs up to the next line
// that begins with "<", or to the end of the file. A "~" switches white
// highlighting on and off and takes no column. Lines are read as DOS text:
// CR LF, LF or CR ends a line, Ctrl+Z ends the file, and a line is cut at
// 255 characters like every string of the program.
#include <array>

#include "door/session/text/text_helpers.h"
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

// Reads an opened help file line by line, in chunks.
class LineReader {
 public:
  explicit LineReader(platform::DosFile& file) : file_(file) {}

  // The next line, without its line end. False at the end of the file or on
  // a read error (then error() says which).
  bool Next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
      int c = Peek();
      if (c < 0) return any;
      any = true;
      Skip();
      if (c == '\n') return true;
      if (c == '\r') {
        if (Peek() == '\n') Skip();
        return true;
      }
      if (line.size() < kelvane::kMaxStringLength) line.push_back(static_cast<char>(c));
    }
  }

  platform::DosError error() const { return error_; }

 private:
  // The next byte, or -1 at the end of the file (Ctrl+Z included) or after
  // an error.
  int Peek() {
    if (ended_) return -1;
    if (at_ == count_) {
      const platform::DosError error = file_.Read(buffer_, count_);
      at_ = 0;
      if (error != platform::DosError::kNone) {
        error_ = error;
        count_ = 0;
      }
      if (count_ == 0) {
        ended_ = true;
        return -1;
      }
    }
    if (buffer_[at_] == static_cast<std::uint8_t>(kCtrlZ)) {
      ended_ = true;
      return -1;
    }
    return buffer_[at_];
  }
  void Skip() { ++at_; }

  platform::DosFile& file_;
  std::array<std::uint8_t, 4096> buffer_{};
  std::size_t count_ = 0;
  std::size_t at_ = 0;
  bool ended_ = false;
  platform::DosError error_ = platform::DosError::kNone;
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

  LineReader reader(file);
  const std::string tag = "<" + IntToStr(screen_number) + ">";
  std::string line;
  bool found = false;
  while (reader.Next(line)) {
    if (line.find(tag) != std::string::npos) {
      found = true;
      break;
    }
  }
  if (reader.error() != platform::DosError::kNone) return reader.error();
  // Only a tag at the start of its line opens a screen; the search stops at
  // the first line that holds the tag anywhere.
  if (!found || !StartsWith(line, tag)) {
    MessageBox("Helpscreen not found");
    last_key_ = 0;
    return platform::DosError::kNone;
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
  if (reader.error() != platform::DosError::kNone) {
    screen_.Restore(saved);
    return reader.error();
  }
  SetAttr(15, 0);
  PutString(kHintColumn, kHintRow, " Press enter ");
  WaitKey(Keys({key::kEnter}));
  screen_.Restore(saved);
  last_key_ = 0;
  return platform::DosError::kNone;
}

}  // namespace kelvcfg
