#include "testsupport/ansi_screen_model.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "testsupport/system_cp437.h"

namespace testsupport {

namespace {

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to the PC's (black, blue, green, cyan, red, magenta, brown, grey).
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

AnsiScreenModel::AnsiScreenModel(Charset charset) : charset_(charset) {
  cells_.fill(Cell{});
}

// Gathers bytes until the length told by the first one is reached, then converts them together.
// For E2 95 97 the E2 sets the length to 3, and the 97 completes the character, which lands in one
// cell as BBh.
void AnsiScreenModel::PutUtf8(unsigned char byte) {
  constexpr char kReplacement = '?';
  if (!utf8_.empty() && (byte & 0xC0) != 0x80) {
    // Broken off: the begun character shows as a replacement, the byte counts on its own.
    utf8_.clear();
    Put(kReplacement);
    // The byte goes back through Feed because it may be an escape or a control character. utf8_
    // has to be empty by now, or Feed would send the byte here again without end.
    Feed(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    return;
  }
  if (utf8_.empty()) {
    // A byte from 80h to BFh with nothing begun gets length 1, so it is tried at once and shows as
    // '?' instead of waiting for more.
    utf8_length_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
  }
  utf8_.push_back(static_cast<char>(byte));
  if (utf8_.size() < utf8_length_) return;
  const std::optional<std::string> cp437 = SystemUtf8ToCp437(utf8_);
  utf8_.clear();
  // Plain ASCII needs no multi-byte form in valid UTF-8, so an answer below 80h counts as a
  // failure, like an empty or longer one.
  const bool one_upper_byte = cp437 && cp437->size() == 1 && static_cast<unsigned char>((*cp437)[0]) >= 0x80;
  Put(one_upper_byte ? (*cp437)[0] : kReplacement);
}

std::uint8_t AnsiScreenModel::current_attribute() const {
  // Bold yellow on blue is (6 + 8) | (1 << 4), which is 30.
  return static_cast<std::uint8_t>((foreground_ + (bold_ ? 8 : 0)) | (background_ << 4) | (blink_ ? 0x80 : 0));
}

bool AnsiScreenModel::in_default_colours() const {
  return default_foreground_ && default_background_ && !bold_ && !blink_;
}

// Positions off the screen give the nearest edge cell: At(0, 30) reads column 1 of row 25.
const AnsiScreenModel::Cell& AnsiScreenModel::At(int column, int row) const {
  column = std::clamp(column, 1, kColumns);
  row = std::clamp(row, 1, kRows);
  return cells_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
}

std::string AnsiScreenModel::Row(int row) const {
  std::string out;
  for (int column = 1; column <= kColumns; ++column) out.push_back(At(column, row).ch);
  return out;
}

std::string AnsiScreenModel::TrimmedRow(int row) const {
  std::string out = Row(row);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::string AnsiScreenModel::ToString() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) rows.push_back(TrimmedRow(row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

// Each row is searched alone and untrimmed: text that wraps onto the next row is not found, while
// blanks at a row's end can match.
bool AnsiScreenModel::Contains(std::string_view text) const {
  for (int row = 1; row <= kRows; ++row) {
    if (Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

void AnsiScreenModel::ClearCells(int first_index, int last_index) {
  Cell blank;
  blank.attribute = current_attribute();
  blank.default_background = default_background_;
  blank.default_foreground = default_foreground_;
  for (int i = first_index; i <= last_index; ++i) cells_[static_cast<std::size_t>(i)] = blank;
}

void AnsiScreenModel::LineFeed() {
  // The scrolling region scrolls when the cursor is on its last row; below
  // the region the cursor only moves down to the last row of the screen.
  if (row_ != scroll_bottom_) {
    if (row_ < kRows) ++row_;
    return;
  }
  // With the region at rows 1 to 24, rows 2 to 24 are copied onto 1 to 23 and row 24 is blanked.
  // Copying forward is right for this overlap because the target lies before the source.
  const auto top = cells_.begin() + (scroll_top_ - 1) * kColumns;
  const auto bottom_end = cells_.begin() + scroll_bottom_ * kColumns;
  std::copy(top + kColumns, bottom_end, top);
  ClearCells((scroll_bottom_ - 1) * kColumns, scroll_bottom_ * kColumns - 1);
}

void AnsiScreenModel::Put(char ch) {
  if (wrap_pending_) {
    wrap_pending_ = false;
    column_ = 1;
    LineFeed();
  }
  Cell& cell = cells_[static_cast<std::size_t>((row_ - 1) * kColumns + (column_ - 1))];
  cell.ch = ch;
  cell.attribute = current_attribute();
  cell.default_background = default_background_;
  cell.default_foreground = default_foreground_;
  if (column_ == kColumns) {
    wrap_pending_ = true;
  } else {
    ++column_;
  }
}

// Gives the fallback for a parameter that is absent, empty or not all digits. In "3;12" index 1
// skips past the semicolon and reads 12.
int AnsiScreenModel::Parameter(std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = parameters_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  // For the last parameter find gives npos, which min turns into the end of the text.
  const std::size_t end = std::min(parameters_.find(';', start), parameters_.size());
  if (end == start) return fallback;
  int value = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (parameters_[i] < '0' || parameters_[i] > '9') return fallback;
    // The cap keeps a long run of digits from overflowing the int.
    value = std::min(value * 10 + (parameters_[i] - '0'), 9999);
  }
  return value;
}

void AnsiScreenModel::SelectGraphicRendition() {
  const std::size_t count = static_cast<std::size_t>(std::count(parameters_.begin(), parameters_.end(), ';')) + 1;
  for (std::size_t i = 0; i < count; ++i) {
    const int p = Parameter(i, 0);
    if (p == 0) {
      foreground_ = 7;
      background_ = 0;
      bold_ = false;
      blink_ = false;
      default_foreground_ = true;
      default_background_ = true;
    } else if (p == 1) {
      bold_ = true;
    } else if (p == 5) {
      blink_ = true;
    } else if (p == 22) {
      bold_ = false;
    } else if (p == 25) {
      blink_ = false;
    } else if (p >= 30 && p <= 37) {
      foreground_ = kAnsiToPc[static_cast<std::size_t>(p - 30)];
      default_foreground_ = false;
    } else if (p == 39) {
      foreground_ = 7;
      default_foreground_ = true;
    } else if (p >= 40 && p <= 47) {
      background_ = kAnsiToPc[static_cast<std::size_t>(p - 40)];
      default_background_ = false;
    } else if (p == 49) {
      background_ = 0;
      default_background_ = true;
    }
  }
}

void AnsiScreenModel::RunSequence(char final_byte) {
  // Erasing from or up to the cursor includes the cell under it. Neither J nor K moves the cursor
  // or drops a pending wrap.
  const int cursor_index = (row_ - 1) * kColumns + (column_ - 1);
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = std::clamp(Parameter(0, 1), 1, kRows);
      column_ = std::clamp(Parameter(1, 1), 1, kColumns);
      wrap_pending_ = false;
      break;
    case 'r': {
      // DECSTBM: the scrolling region, rows top to bottom; the cursor goes home.
      const int top = Parameter(0, 1);
      const int bottom = std::min(Parameter(1, kRows), kRows);
      // A region of fewer than two rows, or one with top 0, is ignored and the old one stays, yet
      // the cursor still goes home.
      if (top >= 1 && top < bottom) {
        scroll_top_ = top;
        scroll_bottom_ = bottom;
      }
      row_ = 1;
      column_ = 1;
      wrap_pending_ = false;
      break;
    }
    case 'J':
      if (Parameter(0, 0) == 2) {
        ClearCells(0, kColumns * kRows - 1);
      } else if (Parameter(0, 0) == 0) {
        ClearCells(cursor_index, kColumns * kRows - 1);
      } else if (Parameter(0, 0) == 1) {
        ClearCells(0, cursor_index);
      }
      break;
    case 'K': {
      const int row_start = (row_ - 1) * kColumns;
      if (Parameter(0, 0) == 0) ClearCells(cursor_index, row_start + kColumns - 1);
      if (Parameter(0, 0) == 1) ClearCells(row_start, cursor_index);
      if (Parameter(0, 0) == 2) ClearCells(row_start, row_start + kColumns - 1);
      break;
    }
    case 'm':
      SelectGraphicRendition();
      break;
    case 's':
      // Only the position is saved; colours and a pending wrap are not.
      saved_column_ = column_;
      saved_row_ = row_;
      break;
    case 'u':
      column_ = saved_column_;
      row_ = saved_row_;
      wrap_pending_ = false;
      break;
    case 'A':
      // A count of 0 moves one row, like a missing count. The moves stop at the edges of the
      // screen, not of the scrolling region.
      row_ = std::max(1, row_ - std::max(1, Parameter(0, 1)));
      wrap_pending_ = false;
      break;
    case 'B':
      row_ = std::min(kRows, row_ + std::max(1, Parameter(0, 1)));
      wrap_pending_ = false;
      break;
    case 'C':
      column_ = std::min(kColumns, column_ + std::max(1, Parameter(0, 1)));
      wrap_pending_ = false;
      break;
    case 'D':
      column_ = std::max(1, column_ - std::max(1, Parameter(0, 1)));
      wrap_pending_ = false;
      break;
    default:
      break;
  }
}

void AnsiScreenModel::Feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    switch (state_) {
      case State::kText:
        // Once a character is begun, even an ASCII byte goes to PutUtf8, which has to close the
        // broken character first.
        if (charset_ == Charset::kUtf8 && (byte >= 0x80 || !utf8_.empty())) {
          PutUtf8(byte);
        } else if (byte == 27) {
          state_ = State::kEscape;
        } else if (byte == '\r') {
          column_ = 1;
          wrap_pending_ = false;
        } else if (byte == '\n') {
          LineFeed();
          // A line feed uses up the pending wrap; otherwise the next character after a full row
          // would move down a second time.
          wrap_pending_ = false;
        } else if (byte == 8) {
          if (column_ > 1) --column_;
          wrap_pending_ = false;
        } else if (byte == 0x7F) {
          // DEL: terminals take it as nothing
        } else if (byte >= 32 || (byte != 7 && byte != 0)) {
          // Other control bytes are stored like characters, since CP437 has glyphs for them; only
          // bell and NUL are dropped here.
          Put(ch);
        }
        break;
      case State::kEscape:
        if (byte == '[') {
          state_ = State::kSequence;
          parameters_.clear();
        } else {
          state_ = State::kText;  // a two-byte escape: nothing the door sends
        }
        break;
      case State::kSequence:
        if (byte >= 0x40 && byte <= 0x7E) {
          RunSequence(ch);
          state_ = State::kText;
        } else {
          // Whatever is not a final byte is kept, control characters too, so they have no effect
          // inside a sequence.
          parameters_.push_back(ch);
        }
        break;
    }
  }
}

}  // namespace testsupport
