// The ncursesw side of the sysop's screen: colour pairs, cell drawing, the
// size check and the careful opening and closing of the terminal.
#include "platform/console/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "base/cp437.h"

namespace platform {
namespace {

// curses colour number of each PC colour 0 to 7 (the PC counts blue as 1,
// curses red as 1).
constexpr std::array<short, 8> kCursesColour = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourMode {
  kNone,     // no colours: bright as bold, any background as reverse
  kEight,    // 8 colours: bright foregrounds as bold
  kSixteen,  // 16 foreground colours
};

// ncurses installs handlers for these when they are at their defaults; the
// program's own settings are put back after newterm and delscreen.
constexpr std::array<int, 5> kSignalsToKeep = {SIGINT, SIGTERM, SIGQUIT, SIGTSTP, SIGWINCH};

class SavedSignals {
 public:
  SavedSignals() {
    for (std::size_t i = 0; i < kSignalsToKeep.size(); ++i) sigaction(kSignalsToKeep[i], nullptr, &actions_[i]);
  }
  ~SavedSignals() {
    for (std::size_t i = 0; i < kSignalsToKeep.size(); ++i) sigaction(kSignalsToKeep[i], &actions_[i], nullptr);
  }
  SavedSignals(const SavedSignals&) = delete;
  SavedSignals& operator=(const SavedSignals&) = delete;

 private:
  std::array<struct sigaction, kSignalsToKeep.size()> actions_{};
};

// The terminal's modes, put back when this goes out of scope: ncurses
// changes them in newterm and endwin, and the keyboard owns them.
class SavedModes {
 public:
  explicit SavedModes(int fd) : fd_(fd), saved_(isatty(fd) && tcgetattr(fd, &modes_) == 0) {}
  ~SavedModes() {
    if (saved_) tcsetattr(fd_, TCSANOW, &modes_);
  }
  SavedModes(const SavedModes&) = delete;
  SavedModes& operator=(const SavedModes&) = delete;

 private:
  int fd_;
  termios modes_{};
  bool saved_;
};

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool EnsureUtf8Locale() {
  if (LocaleIsUtf8()) return true;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && LocaleIsUtf8()) return true;
  }
  return false;
}

// Whether the terminal database knows the type (at the end of the file:
// term.h defines a macro for every capability name).
bool TerminalTypeKnown(const std::string& type, int fd);

constexpr const char* kTooSmallLine1 = "This screen needs a terminal of at least 80 columns and 25 rows.";
constexpr const char* kTooSmallLine2 = "Please make the terminal larger.";
constexpr int kMessageWidth = 66;

// Text broken at blanks into lines of at most width characters (a longer
// word is cut).
std::vector<std::string> WrapText(std::string_view text, int width) {
  std::vector<std::string> lines;
  const std::size_t limit = static_cast<std::size_t>(std::max(1, width));
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > limit) lines.push_back(std::exchange(line, {}));
    if (!line.empty()) line += ' ';
    line += word.substr(0, limit - line.size());
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

struct TerminalRenderer::Terminal {
  int fd = -1;
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  bool utf8 = false;
  ColourMode colours = ColourMode::kNone;
  // Pair 0 is fixed by curses; with exactly 64 pairs it is made light grey
  // on black, and the black-on-black combination takes its place.
  bool pair_zero_is_grey = false;
  int columns = 0;
  int rows = 0;
  // What the terminal shows of the screen, valid when shown_valid.
  ScreenImage shown{};
  bool shown_valid = false;
  bool message_shown = false;
  int cursor_shape = -1;  // the last curs_set value, -1 before the first
  std::uint64_t seen_changes = 0;
  std::uint32_t seen_bells = 0;
  bool suspended = false;  // lent to a child program (endwin)

  bool TooSmall() const { return columns < kScreenColumns || rows < kScreenRows; }

  void SetUpColours() {
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 1 + 16 * 8) {
      colours = ColourMode::kSixteen;
      for (int bg = 0; bg < 8; ++bg) {
        for (int fg = 0; fg < 16; ++fg) {
          const short curses_fg = static_cast<short>(kCursesColour[fg & 7] + ((fg & 8) ? 8 : 0));
          init_pair(static_cast<short>(1 + bg * 16 + fg), curses_fg, kCursesColour[bg]);
        }
      }
      return;
    }
    if (COLORS < 8 || COLOR_PAIRS < 8 * 8) return;
    colours = ColourMode::kEight;
    if (COLOR_PAIRS < 1 + 8 * 8) {
      if (assume_default_colors(COLOR_WHITE, COLOR_BLACK) == ERR) {
        colours = ColourMode::kNone;
        return;
      }
      pair_zero_is_grey = true;
    }
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        const short pair = PairOf(fg, bg);
        if (pair != 0) init_pair(pair, kCursesColour[fg], kCursesColour[bg]);
      }
    }
  }

  short PairOf(int fg, int bg) const {
    if (colours == ColourMode::kSixteen) return static_cast<short>(1 + bg * 16 + fg);
    const int combination = bg * 8 + (fg & 7);
    if (!pair_zero_is_grey) return static_cast<short>(1 + combination);
    constexpr int kGreyOnBlack = 7;
    if (combination == kGreyOnBlack) return 0;
    if (combination == 0) return kGreyOnBlack;
    return static_cast<short>(combination);
  }

  void DrawCell(int index, std::uint8_t ch, std::uint8_t attribute) {
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (attribute & 0x80) attrs |= A_BLINK;
    switch (colours) {
      case ColourMode::kSixteen:
        pair = PairOf(fg, bg);
        break;
      case ColourMode::kEight:
        pair = PairOf(fg, bg);
        if (fg & 8) attrs |= A_BOLD;
        break;
      case ColourMode::kNone:
        if (fg & 8) attrs |= A_BOLD;
        if (bg != 0) attrs |= A_REVERSE;
        break;
    }
    wchar_t text[2] = {static_cast<wchar_t>(kelvane::Cp437ToUnicode(ch)), L'\0'};
    if (!utf8 && text[0] > 0x7E) text[0] = (ch == 0xFF) ? L' ' : L'?';
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    // The bottom right cell reports an error since the cursor cannot move
    // past it; the cell is drawn all the same.
    mvwadd_wch(stdscr, index / kScreenColumns, index % kScreenColumns, &cell);
  }

  // Looks up the terminal's size; after a change the whole terminal is
  // repainted, since terminals rearrange their contents when resized.
  void CheckSize() {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      if (size.ws_row != rows || size.ws_col != columns) {
        resizeterm(size.ws_row, size.ws_col);
        rows = size.ws_row;
        columns = size.ws_col;
        Repaint();
      }
    } else if (LINES != rows || COLS != columns) {
      rows = LINES;
      columns = COLS;
      Repaint();
    }
  }

  void Repaint() {
    clearok(curscr, TRUE);
    shown_valid = false;
    message_shown = false;
  }

  void ShowTooSmall() {
    if (message_shown) return;
    werase(stdscr);
    const std::string size_text =
        "It has " + std::to_string(columns) + " columns and " + std::to_string(rows) + " rows. " + kTooSmallLine2;
    std::vector<std::string> lines = WrapText(kTooSmallLine1, std::min(columns, kMessageWidth));
    for (std::string& line : WrapText(size_text, std::min(columns, kMessageWidth))) lines.push_back(std::move(line));
    const int first_row = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && first_row + static_cast<int>(i) < rows; ++i) {
      const int width = std::min(static_cast<int>(lines[i].size()), columns);
      mvwaddnstr(stdscr, first_row + static_cast<int>(i), std::max(0, (columns - width) / 2), lines[i].c_str(), width);
    }
    SetCursorShape(0);
    wrefresh(stdscr);
    message_shown = true;
    shown_valid = false;
  }

  void SetCursorShape(int shape) {
    if (shape == cursor_shape) return;
    curs_set(shape);
    cursor_shape = shape;
  }
};

TerminalRenderer::TerminalRenderer(const TextScreen& screen) : screen_(screen) {}

TerminalRenderer::~TerminalRenderer() {
  Close();
}

bool TerminalRenderer::IsOpen() const {
  return terminal_ != nullptr;
}

int TerminalRenderer::TerminalColumns() const {
  return terminal_ ? terminal_->columns : 0;
}
int TerminalRenderer::TerminalRows() const {
  return terminal_ ? terminal_->rows : 0;
}
bool TerminalRenderer::TooSmall() const {
  return terminal_ && terminal_->TooSmall();
}

bool TerminalRenderer::Open(int fd, std::string_view term_type) {
  error_.clear();
  if (terminal_) {
    error_ = "the screen is shown on a terminal already";
    return false;
  }
  std::string type(term_type);
  if (type.empty()) {
    const char* from_environment = std::getenv("TERM");
    if (from_environment != nullptr) type = from_environment;
  }
  if (type.empty()) {
    error_ = "no terminal type (TERM is not set)";
    return false;
  }
  if (!TerminalTypeKnown(type, fd)) {
    error_ = "unknown terminal type \"" + type + "\"";
    return false;
  }
  auto terminal = std::make_unique<Terminal>();
  terminal->fd = fd;
  terminal->utf8 = EnsureUtf8Locale();
  const int out_fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (out_fd < 0) {
    error_ = std::string("cannot use the terminal: ") + std::strerror(errno);
    return false;
  }
  terminal->out = fdopen(out_fd, "w");
  terminal->in = std::fopen("/dev/null", "re");
  if (terminal->out == nullptr || terminal->in == nullptr) {
    error_ = std::string("cannot use the terminal: ") + std::strerror(errno);
    if (terminal->out != nullptr) {
      std::fclose(terminal->out);
    } else {
      close(out_fd);
    }
    if (terminal->in != nullptr) std::fclose(terminal->in);
    return false;
  }
  {
    SavedModes modes(fd);
    SavedSignals signals;
    use_tioctl(TRUE);
    terminal->screen = newterm(type.c_str(), terminal->out, terminal->in);
  }
  if (terminal->screen == nullptr) {
    error_ = "unknown terminal type \"" + type + "\"";
    std::fclose(terminal->out);
    std::fclose(terminal->in);
    return false;
  }
  set_term(terminal->screen);
  // ncurses would look for typed-ahead input on its input and break off
  // drawing; it has none of its own.
  typeahead(-1);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, FALSE);
  terminal->SetUpColours();
  terminal->rows = LINES;
  terminal->columns = COLS;
  terminal_ = std::move(terminal);
  Refresh();
  return true;
}

void TerminalRenderer::Invalidate() {
  if (terminal_) terminal_->Repaint();
}

void TerminalRenderer::Refresh() {
  if (!terminal_ || terminal_->suspended) return;
  Terminal& t = *terminal_;
  set_term(t.screen);
  t.CheckSize();
  const bool bell = screen_.BellCount() != t.seen_bells;
  t.seen_bells = screen_.BellCount();
  if (t.TooSmall()) {
    t.ShowTooSmall();
    if (bell) beep();
    return;
  }
  if (t.shown_valid && screen_.ChangeCount() == t.seen_changes && !bell) return;
  t.seen_changes = screen_.ChangeCount();
  if (t.message_shown) {
    werase(stdscr);
    t.message_shown = false;
  }
  const auto memory = screen_.Memory();
  for (std::size_t i = 0; i < kScreenCells; ++i) {
    const std::uint8_t ch = memory[i * 2];
    const std::uint8_t attribute = memory[i * 2 + 1];
    if (t.shown_valid && t.shown[i * 2] == ch && t.shown[i * 2 + 1] == attribute) continue;
    t.DrawCell(static_cast<int>(i), ch, attribute);
    t.shown[i * 2] = ch;
    t.shown[i * 2 + 1] = attribute;
  }
  t.shown_valid = true;
  if (screen_.CursorVisible()) {
    wmove(stdscr, screen_.CursorRow() - 1, screen_.CursorColumn() - 1);
    t.SetCursorShape(1);
  } else {
    t.SetCursorShape(0);
  }
  wrefresh(stdscr);
  if (bell) beep();
}

bool TerminalRenderer::Suspended() const {
  return terminal_ && terminal_->suspended;
}

void TerminalRenderer::Suspend() {
  if (!terminal_ || terminal_->suspended) return;
  Terminal& t = *terminal_;
  SavedModes modes(t.fd);
  SavedSignals signals;
  set_term(t.screen);
  endwin();
  std::fflush(t.out);
  t.suspended = true;
}

void TerminalRenderer::Resume() {
  if (!terminal_ || !terminal_->suspended) return;
  Terminal& t = *terminal_;
  t.suspended = false;
  // The first refresh after endwin puts ncurses' own terminal modes back;
  // the keyboard's stay.
  SavedModes modes(t.fd);
  set_term(t.screen);
  t.Repaint();
  Refresh();
}

void TerminalRenderer::Close() {
  if (!terminal_) return;
  Terminal& t = *terminal_;
  {
    SavedModes modes(t.fd);
    SavedSignals signals;
    set_term(t.screen);
    if (!t.suspended) endwin();
    delscreen(t.screen);
  }
  std::fclose(t.out);
  std::fclose(t.in);
  terminal_.reset();
}

}  // namespace platform

// newterm would tell as well whether it knows the type, but leaks its
// half-built screen when it fails; setupterm does not.
#include <term.h>

namespace platform {
namespace {

bool TerminalTypeKnown(const std::string& type, int fd) {
  TERMINAL* const previous = cur_term;
  int status = 0;
  if (setupterm(type.c_str(), fd, &status) != OK) return false;
  TERMINAL* const probe = cur_term;
  set_curterm(previous);
  del_curterm(probe);
  return true;
}

}  // namespace
}  // namespace platform
