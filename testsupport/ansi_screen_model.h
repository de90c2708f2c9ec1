// A small model of the caller's terminal: what an ANSI-BBS terminal of 80 by
// 25 shows after a byte stream from the door.
//
// It understands what the door sends: CP437 characters, CR, LF, backspace
// and bell (DEL, as terminals do, it drops), and the sequences ESC [ row ; col H (and f), ESC [ 2 J, ESC [ K,
// ESC [ ... m (reset, bold, blink, 30-37, 40-47), ESC [ s and ESC [ u, the
// cursor moves ESC [ n A/B/C/D, and the scrolling region ESC [ top ; bottom r. Other sequences are consumed and
// ignored.
//
// Two behaviours follow the VT100 family on purpose, the stricter of the
// terminals callers use: ESC [ 2 J clears without moving the cursor, and a
// character written in column 80 leaves the cursor there until the next
// character wraps it. A screen that looks right here looks right on ANSI-BBS
// terminals too.
//
// Cells hold the character byte and a PC attribute byte: foreground (bold
// adds 8) in the low four bits, background in bits 4 to 6, blink in bit 7.
// The terminal's own colours, which it starts in and returns to on ESC [0m
// (39 and 49 for one of them), count as light grey on black in that byte
// and are told apart by two flags of the cell: on a terminal with a white
// background such a cell shows white. Erasing (ESC [2J, ESC [K, a line
// scrolled in) fills cells with the current background, as terminals with
// background-colour erase do (xterm, PuTTY, the Linux console).
//
// A UTF-8 terminal (Charset::kUtf8) reads bytes of 80h and up as UTF-8: each
// character is put in its cell as its CP437 byte, found with the C library's
// converter (system_cp437.h), not the door's table. A sequence that is no
// valid UTF-8, or a character CP437 lacks, shows as '?', as a terminal shows
// its replacement character.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace testsupport {

class AnsiScreenModel {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  struct Cell {
    char ch = ' ';
    std::uint8_t attribute = 0x07;
    // Shown in the terminal's own background and foreground colours.
    bool default_background = true;
    bool default_foreground = true;
  };

  enum class Charset : std::uint8_t { kCp437, kUtf8 };

  explicit AnsiScreenModel(Charset charset = Charset::kCp437);

  void Feed(std::string_view bytes);

  // Columns and rows from 1.
  const Cell& At(int column, int row) const;
  // The 80 characters of a row.
  std::string Row(int row) const;
  // A row without its trailing blanks.
  std::string TrimmedRow(int row) const;
  // The whole screen, rows trimmed, one line each, trailing empty rows left out.
  std::string ToString() const;
  bool Contains(std::string_view text) const;

  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  std::uint8_t current_attribute() const;
  // True while the terminal draws in its own colours, with neither bold nor
  // blink: as it started, and after ESC [0m.
  bool in_default_colours() const;

 private:
  enum class State : std::uint8_t { kText, kEscape, kSequence };

  void Put(char ch);
  // A byte of 80h or more, or the byte after a begun UTF-8 character.
  void PutUtf8(unsigned char byte);
  void LineFeed();
  void RunSequence(char final_byte);
  void SelectGraphicRendition();
  int Parameter(std::size_t index, int fallback) const;
  void ClearCells(int first_index, int last_index);

  std::array<Cell, kColumns * kRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  bool wrap_pending_ = false;
  int scroll_top_ = 1;  // the scrolling region set with ESC [ top ; bottom r
  int scroll_bottom_ = kRows;
  int saved_column_ = 1;
  int saved_row_ = 1;
  // Graphic rendition.
  int foreground_ = 7;  // PC colour 0 to 7
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool default_foreground_ = true;
  bool default_background_ = true;
  State state_ = State::kText;
  std::string parameters_{};
  Charset charset_;
  std::string utf8_{};  // a UTF-8 character begun
  std::size_t utf8_length_ = 0;
};

}  // namespace testsupport
