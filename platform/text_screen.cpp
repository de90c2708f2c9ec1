// The text screen's memory, teletype and direct writes.
#include "platform/text_screen.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {
namespace {

constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

// The bytes the teletype acts on instead of storing them.
constexpr std::uint32_t kTeletypeControls = 1u << kBell | 1u << kBackspace | 1u << kLineFeed | 1u << kCarriageReturn;
bool TeletypeControl(std::uint8_t byte) {
  return byte <= kCarriageReturn && (kTeletypeControls >> byte & 1u) != 0;
}

bool OnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

// Stores `count` cells of one character and attribute from `first` on,
// four cells to a word: the door blanks whole rows of the window at a time.
void FillCells(std::uint8_t* first, std::size_t count, std::uint8_t ch, std::uint8_t attribute) {
  const std::array<std::uint8_t, 8> four = {ch, attribute, ch, attribute, ch, attribute, ch, attribute};
  std::uint8_t* cell = first;
  std::uint8_t* const whole_words_end = first + count / 4 * 8;
  for (; cell != whole_words_end; cell += 8) std::memcpy(cell, four.data(), four.size());
  for (std::uint8_t* const end = first + count * 2; cell != end; cell += 2) {
    cell[0] = ch;
    cell[1] = attribute;
  }
}

// Stores `bytes` as characters with one attribute in consecutive cells from
// `first` on.
void StoreCharacters(std::uint8_t* first, std::string_view bytes, std::uint8_t attribute) {
  for (const char c : bytes) {
    *first++ = static_cast<std::uint8_t>(c);
    *first++ = attribute;
  }
}

}  // namespace

TextScreen::TextScreen() {
  FillCells(memory_.data(), kScreenCells, kBlankChar, kNormalAttribute);
}

ScreenCell TextScreen::CellAt(int column, int row) const {
  if (!OnScreen(column, row)) return ScreenCell{};
  // Cell (3, 2) has index 1 * 80 + 2 = 82 and so starts at byte 164.
  const std::size_t offset = static_cast<std::size_t>(CellIndex(column, row)) * 2;
  return ScreenCell{memory_[offset], memory_[offset + 1]};
}

std::string TextScreen::RowText(int row) const {
  if (row < 1 || row > kScreenRows) return {};
  std::string text(kScreenColumns, ' ');
  const std::size_t first = static_cast<std::size_t>(CellIndex(1, row)) * 2;
  for (std::size_t column = 0; column < text.size(); ++column)
    text[column] = static_cast<char>(memory_[first + column * 2]);
  return text;
}

bool TextScreen::SetWindow(int left, int top, int right, int bottom) {
  // Checked before anything is assigned, so a refused rectangle leaves both window and cursor as
  // they were.
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right || top > bottom) {
    return false;
  }
  window_ = TextWindow{left, top, right, bottom};
  // The teletype relies on the cursor being inside the window, so a new window has to move it
  // there.
  cursor_column_ = left;
  cursor_row_ = top;
  Changed();
  return true;
}

void TextScreen::MoveCursor(int x, int y) {
  // In a window that starts at column 10, x = 10 gives column 19; x = 1 is the left edge itself.
  const int column = window_.left + x - 1;
  const int row = window_.top + y - 1;
  if (x < 1 || y < 1 || column > window_.right || row > window_.bottom) return;
  cursor_column_ = column;
  cursor_row_ = row;
  Changed();
}

void TextScreen::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  while (!bytes.empty()) {
    const auto b = static_cast<std::uint8_t>(bytes.front());
    if (TeletypeControl(b)) {
      switch (b) {
        case kBell:
          ++bell_count_;
          break;
        case kBackspace:
          if (cursor_column_ > window_.left) --cursor_column_;
          break;
        case kLineFeed:
          LineFeed();
          break;
        default:  // carriage return
          cursor_column_ = window_.left;
          break;
      }
      bytes.remove_prefix(1);
      continue;
    }
    // The characters up to the next control byte or the window's right
    // edge, stored in one piece.
    const std::size_t most = std::min(bytes.size(), static_cast<std::size_t>(window_.right - cursor_column_ + 1));
    std::size_t run = 1;
    while (run < most && !TeletypeControl(static_cast<std::uint8_t>(bytes[run]))) ++run;
    StoreCharacters(memory_.data() + static_cast<std::size_t>(CellIndex(cursor_column_, cursor_row_)) * 2,
                    bytes.substr(0, run), attribute_);
    bytes.remove_prefix(run);
    // The cursor wraps as soon as the last column is written, as the CRT
    // unit does: a full last row of the window scrolls it at once.
    if (cursor_column_ + static_cast<int>(run) > window_.right) {
      cursor_column_ = window_.left;
      LineFeed();
    } else {
      cursor_column_ += static_cast<int>(run);
    }
  }
  Changed();
}

void TextScreen::ClearWindow() {
  for (int row = window_.top; row <= window_.bottom; ++row) BlankRow(row, window_.left, window_.right);
  cursor_column_ = window_.left;
  cursor_row_ = window_.top;
  Changed();
}

void TextScreen::ClearToEndOfLine() {
  BlankRow(cursor_row_, cursor_column_, window_.right);
  Changed();
}

void TextScreen::DirectWrite(int column, int row, std::string_view bytes, std::uint8_t attribute) {
  // Work in a wide type: a far-off column or row must not overflow.
  long long start = (static_cast<long long>(row) - 1) * kScreenColumns + (static_cast<long long>(column) - 1);
  // The part of the bytes that lands inside memory.
  if (start < 0) {
    bytes.remove_prefix(static_cast<std::size_t>(std::min(-start, static_cast<long long>(bytes.size()))));
    start = 0;
  }
  if (start >= static_cast<long long>(kScreenCells)) return;
  bytes = bytes.substr(0, kScreenCells - static_cast<std::size_t>(start));
  if (bytes.empty()) return;
  StoreCharacters(memory_.data() + static_cast<std::size_t>(start) * 2, bytes, attribute);
  Changed();
}

void TextScreen::PutCell(int column, int row, std::uint8_t ch, std::uint8_t attribute) {
  // The one cell DirectWrite would store: cells before memory skipped,
  // none past its end.
  const long long index = (static_cast<long long>(row) - 1) * kScreenColumns + (static_cast<long long>(column) - 1);
  if (index < 0 || index >= static_cast<long long>(kScreenCells)) return;
  StoreCell(static_cast<int>(index), ch, attribute);
  Changed();
}

void TextScreen::SetAttributeAt(int column, int row, std::uint8_t attribute) {
  // Stricter than PutCell(): a column past 80 is ignored and does not run on to the next row.
  if (!OnScreen(column, row)) return;
  memory_[static_cast<std::size_t>(CellIndex(column, row)) * 2 + 1] = attribute;
  Changed();
}

void TextScreen::Fill(std::uint8_t ch, std::uint8_t attribute) {
  FillCells(memory_.data(), kScreenCells, ch, attribute);
  Changed();
}

void TextScreen::Restore(std::span<const std::uint8_t, kScreenBytes> image) {
  std::copy(image.begin(), image.end(), memory_.begin());
  // Counted even when the image equals what was there; cursor, window and current attribute stay.
  Changed();
}

void TextScreen::SetCursorVisible(bool visible) {
  if (visible == cursor_visible_) return;
  cursor_visible_ = visible;
  Changed();
}

// Checks no range and counts no change: callers must pass an index from 0 to 1999 and call
// Changed() themselves.
void TextScreen::StoreCell(int index, std::uint8_t ch, std::uint8_t attribute) {
  const std::size_t offset = static_cast<std::size_t>(index) * 2;
  memory_[offset] = ch;
  memory_[offset + 1] = attribute;
}

void TextScreen::BlankRow(int row, int from_column, int to_column) {
  if (from_column > to_column) return;
  FillCells(memory_.data() + static_cast<std::size_t>(CellIndex(from_column, row)) * 2,
            static_cast<std::size_t>(to_column - from_column + 1), kBlankChar, attribute_);
}

void TextScreen::LineFeed() {
  // On the last row the text moves and the cursor stays, so it never leaves the window. The column
  // is kept in both cases.
  if (cursor_row_ == window_.bottom) {
    ScrollWindowUp();
  } else {
    ++cursor_row_;
  }
}

void TextScreen::ScrollWindowUp() {
  const std::size_t width_bytes = static_cast<std::size_t>(window_.right - window_.left + 1) * 2;
  // Goes from the top down, so each row is copied up before it is overwritten itself; the other
  // way round would spread the bottom row over the whole window. In a window of one row nothing is
  // copied and the row is only blanked.
  for (int row = window_.top; row < window_.bottom; ++row) {
    const std::size_t to = static_cast<std::size_t>(CellIndex(window_.left, row)) * 2;
    const std::size_t from = static_cast<std::size_t>(CellIndex(window_.left, row + 1)) * 2;
    std::copy_n(memory_.begin() + static_cast<std::ptrdiff_t>(from), width_bytes,
                memory_.begin() + static_cast<std::ptrdiff_t>(to));
  }
  // The bottom row still holds the text that was just copied up from it.
  BlankRow(window_.bottom, window_.left, window_.right);
}

}  // namespace platform
