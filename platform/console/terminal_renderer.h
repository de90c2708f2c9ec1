// Shows a TextScreen on a terminal, for the sysop, with ncursesw.
//
// The terminal is given as a file descriptor, so it need not be the
// program's standard input and output (the door's sysop terminal is not the
// caller's line). Each character byte is drawn as the Unicode form of its
// CP437 glyph, the attribute as 16 foreground colours (colours 8 to 15, or
// bold on a terminal with only 8), 8 backgrounds and blink. A copy of what
// the terminal shows is kept, so Refresh() sends only the cells that
// changed, moves the terminal's cursor to the screen's cursor (hidden when
// the screen's is), and sounds the bell when the screen rang it.
//
// A terminal smaller than 80x25 shows a message saying so instead of a cut
// picture; the picture comes back when the terminal is large enough again.
// The size is looked up at every Refresh(), so no signal handler is needed.
//
// The renderer never reads the terminal (keys come through
// TerminalKeyboard) and leaves the terminal's modes as it finds them, so
// keyboard and renderer may be opened and closed in any order. ncurses'
// handlers for SIGINT, SIGTERM, SIGTSTP and SIGWINCH are not kept: the
// program's own handling of signals stays in force.
//
// Wide characters need a UTF-8 locale: Open() sets LC_CTYPE to C.UTF-8
// when the current one is not UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace platform {

class TerminalRenderer {
 public:
  // The screen must outlive the renderer.
  explicit TerminalRenderer(const TextScreen& screen);
  ~TerminalRenderer();
  TerminalRenderer(const TerminalRenderer&) = delete;
  TerminalRenderer& operator=(const TerminalRenderer&) = delete;

  // Starts showing the screen on the terminal at fd (which stays the
  // owner's). The terminal type is term_type, or TERM when that is empty.
  // False, with Error() saying why, when the type is unknown or the
  // renderer is open already.
  bool Open(int fd, std::string_view term_type = {});
  bool IsOpen() const;
  const std::string& Error() const { return error_; }

  // Brings the terminal up to date with the screen; cheap when nothing
  // changed.
  void Refresh();
  // Makes the next Refresh() repaint the whole terminal (after something
  // else has written to it).
  void Invalidate();

  // Lends the terminal to a child program: the normal screen, the cursor
  // shown and the colours reset, as Close() leaves it, with the renderer
  // still open. Refresh() sends nothing until Resume(), which takes the
  // terminal back and repaints all of it. Each does nothing when the
  // renderer is closed or already in that state.
  void Suspend();
  void Resume();
  bool Suspended() const;

  // Puts the terminal back as it was found (normal screen, cursor shown,
  // colours reset). Safe to call more than once and from an exit path.
  void Close();

  // The terminal's size when last looked at, and whether it is too small
  // for the screen.
  int TerminalColumns() const;
  int TerminalRows() const;
  bool TooSmall() const;

 private:
  struct Terminal;
  const TextScreen& screen_;
  std::unique_ptr<Terminal> terminal_;
  std::string error_;
};

}  // namespace platform
