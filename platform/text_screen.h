// The local 80x25 colour text screen: the memory that the PC's text mode
// shows, and the teletype that writes into it.
//
// Memory holds 4000 bytes, one character byte and one attribute byte per
// cell, row after row from the top left: cell (column, row), both counted
// from 1, lies at byte (row - 1) * 160 + (column - 1) * 2. The attribute's
// low four bits are the foreground colour, bits 4 to 6 the background and
// bit 7 blink.
//
// Two ways lead into the memory, as on the PC:
//  - the teletype (Write, ClearWindow, ClearToEndOfLine) works inside a text
//    window with a cursor and the current attribute, the way the Pascal CRT
//    unit does: positions are relative to the window, moves outside it are
//    ignored, text wraps at the window's right edge and the window scrolls
//    when the cursor passes its last row;
//  - direct writes (DirectWrite, PutCell, SetAttributeAt, Fill, Restore)
//    store bytes at absolute cells and leave the cursor alone.
//
// Nothing here draws: a renderer (terminal_renderer.h) watches ChangeCount()
// and BellCount() and shows the memory on a terminal when there is one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kScreenCells = 2000;
inline constexpr std::size_t kScreenBytes = 4000;
inline constexpr std::uint8_t kBlankChar = 0x20;
// Light grey on black, the attribute the PC starts with.
inline constexpr std::uint8_t kNormalAttribute = 0x07;

// A copy of the whole screen memory, as screen saves keep it.
using ScreenImage = std::array<std::uint8_t, kScreenBytes>;

// A rectangle of the screen in absolute cells, 1-based, edges included.
struct TextWindow {
  int left = 1;
  int top = 1;
  int right = kScreenColumns;
  int bottom = kScreenRows;
  bool operator==(const TextWindow&) const = default;
};

struct ScreenCell {
  std::uint8_t ch = 0;
  std::uint8_t attribute = 0;
  bool operator==(const ScreenCell&) const = default;
};

class TextScreen {
 public:
  // Blanks in light grey on black, the window the whole screen, the cursor
  // visible at the top left.
  TextScreen();

  // The 4000 bytes of screen memory.
  std::span<const std::uint8_t, kScreenBytes> Memory() const { return memory_; }
  // The cell at an absolute position; a zero cell outside the screen.
  ScreenCell CellAt(int column, int row) const;
  // The 80 character bytes of one row (empty outside the screen).
  std::string RowText(int row) const;

  // The attribute the teletype writes and clears with.
  std::uint8_t Attribute() const { return attribute_; }
  void SetAttribute(std::uint8_t attribute) { attribute_ = attribute; }

  // Makes the given absolute rectangle the text window and puts the cursor
  // at its top left. An impossible rectangle (edges crossed or off the
  // screen) is ignored and false returned.
  bool SetWindow(int left, int top, int right, int bottom);
  TextWindow Window() const { return window_; }

  // Cursor position relative to the window, 1-based.
  int CursorX() const { return cursor_column_ - window_.left + 1; }
  int CursorY() const { return cursor_row_ - window_.top + 1; }
  // Cursor position on the screen, 1-based.
  int CursorColumn() const { return cursor_column_; }
  int CursorRow() const { return cursor_row_; }
  // Moves the cursor to (x, y) of the window; a place outside the window is
  // ignored.
  void MoveCursor(int x, int y);

  // Teletype output: CR goes to the window's first column, LF one row down
  // (scrolling on the window's last row), backspace one column left unless
  // in the first column (nothing is erased), bell rings; every other byte is
  // stored with the current attribute and moves the cursor right, to the
  // next row after the window's right edge.
  void Write(std::string_view bytes);
  // Blanks the window in the current attribute; cursor to its top left.
  void ClearWindow();
  // Blanks from the cursor to the window's right edge; the cursor stays.
  void ClearToEndOfLine();

  // Stores bytes with one attribute from an absolute cell on, row after row
  // (past column 80 comes the next row), without moving the cursor. Cells
  // before the start of memory are skipped and the write stops at its end.
  void DirectWrite(int column, int row, std::string_view bytes, std::uint8_t attribute);
  void PutCell(int column, int row, std::uint8_t ch, std::uint8_t attribute);
  // Changes only the attribute byte of a cell (shadows of boxes).
  void SetAttributeAt(int column, int row, std::uint8_t attribute);
  // Sets every cell of the screen.
  void Fill(std::uint8_t ch, std::uint8_t attribute);

  ScreenImage Save() const { return memory_; }
  void Restore(std::span<const std::uint8_t, kScreenBytes> image);

  bool CursorVisible() const { return cursor_visible_; }
  void SetCursorVisible(bool visible);

  // How often the bell byte was written.
  std::uint32_t BellCount() const { return bell_count_; }
  // Goes up on every change a renderer must show: memory, cursor place and
  // visibility, bell.
  std::uint64_t ChangeCount() const { return change_count_; }

 private:
  static int CellIndex(int column, int row) { return (row - 1) * kScreenColumns + (column - 1); }
  void StoreCell(int index, std::uint8_t ch, std::uint8_t attribute);
  void BlankRow(int row, int from_column, int to_column);
  void LineFeed();
  void ScrollWindowUp();
  void Changed() { ++change_count_; }

  ScreenImage memory_{};
  std::uint8_t attribute_ = kNormalAttribute;
  TextWindow window_;
  int cursor_column_ = 1;
  int cursor_row_ = 1;
  bool cursor_visible_ = true;
  std::uint32_t bell_count_ = 0;
  std::uint64_t change_count_ = 0;
};

}  // namespace platform
