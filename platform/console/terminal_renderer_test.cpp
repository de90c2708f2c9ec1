/*
 * Runs a terminal renderer against a real pseudo-terminal and checks the bytes and terminal modes
 * that come out at the other end. A test writes into a TextScreen, has the renderer send it to the
 * slave side, and a reader thread collects what arrives at the master side until Take() cuts it
 * off as one step. Take() empties what it returns, so an assertion sees only the output since the
 * previous Take(). The pseudo-terminal is declared before the renderer in every test, so the
 * renderer is destroyed while its descriptor is still open.
 */
#include "platform/console/terminal_renderer.h"

#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/console/terminal_keyboard.h"

namespace platform {
namespace {

// A pseudo-terminal of a given size whose output is collected by a thread.
// Output is taken in steps: Take() writes a marker after what the renderer
// sent and returns everything before it, so no step waits on a clock.
class PseudoTerminal {
 public:
  // When openpty fails no thread is started and slave_ stays -1, which ok() reports; tests check
  // it before using the descriptor.
  PseudoTerminal(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    reader_ = std::thread([this] { ReadAll(); });
  }
  // The order matters: closing the slave makes the blocked read on the master fail, which ends the
  // thread. Joining first could wait forever, and closing the master first would pull the
  // descriptor from under the read.
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }

  // Both ends share one window size, so setting it on the master changes what the slave side
  // reports. The tests call Refresh() afterwards to have the renderer act on it.
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  std::string Take() {
    static constexpr char kMarker[] = "\x01<end of step>\x01";
    // The marker goes through the same slave as the renderer's output, so the terminal keeps the
    // two in order. The size less one leaves out the closing null byte.
    if (write(slave_, kMarker, sizeof kMarker - 1) != static_cast<ssize_t>(sizeof kMarker - 1)) return {};
    std::unique_lock<std::mutex> lock(mutex_);
    std::size_t at = std::string::npos;
    // Searches the whole buffer at each wake-up, so a marker split over two reads is still found.
    // A reader that has ended also stops the wait, as no marker can arrive after that.
    arrived_.wait(lock, [&] { return (at = output_.find(kMarker)) != std::string::npos || ended_; });
    if (at == std::string::npos) return std::exchange(output_, {});
    std::string step = output_.substr(0, at);
    // Removes the step and its marker together; anything behind them stays for the next call.
    output_.erase(0, at + sizeof kMarker - 1);
    return step;
  }

 private:
  void ReadAll() {
    char buffer[4096];
    for (;;) {
      // Reads without holding the mutex, since the call can block for long and Take() needs the
      // lock to look at the output.
      const ssize_t count = read(master_, buffer, sizeof buffer);
      std::lock_guard<std::mutex> lock(mutex_);
      // On Linux the master's read fails with EIO once the last slave descriptor is closed, so an
      // error here is the normal end as well as zero.
      if (count <= 0) {
        ended_ = true;
        arrived_.notify_all();
        return;
      }
      output_.append(buffer, static_cast<std::size_t>(count));
      arrived_.notify_all();
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string output_;
  bool ended_ = false;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Compares the four flag words only; control characters and line speeds are not looked at.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

// Must match the renderer's wording exactly. It is 64 characters long, so it fits on one line of
// the 70-column terminal below and can be searched for whole.
constexpr const char* kTooSmallText = "This screen needs a terminal of at least 80 columns and 25 rows.";

TEST(TerminalRenderer, DrawsTheScreenAsUnicodeAndRestoresTheTerminalOnClose) {
  PseudoTerminal pty(80, 25);
  ASSERT_TRUE(pty.ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  TextScreen screen;
  // The bytes are code page 437: DB is a full block, B0 light shade, and C9 CD BB a double-line
  // box top. Attribute 0x1E has background 1 (blue) and foreground 14 (yellow).
  screen.DirectWrite(1, 1, "Hello \xDB\xB0\xC9\xCD\xBB", 0x1E);
  screen.DirectWrite(1, 25, "status", 0x70);
  TerminalRenderer renderer(screen);
  ASSERT_TRUE(renderer.Open(pty.slave(), "xterm-256color")) << renderer.Error();
  // No Refresh() comes before this: Open() itself has to draw the screen.
  const std::string drawn = pty.Take();
  EXPECT_TRUE(Contains(drawn, "\x1b[?1049h")) << "switches to the alternate screen";
  EXPECT_TRUE(Contains(drawn, "Hello █░╔═╗"));
  EXPECT_TRUE(Contains(drawn, "status"));
  // DOS and ANSI colours swap the red and blue bits: DOS yellow 14 becomes ANSI 11, sent as 90 +
  // 3, and DOS blue 1 becomes ANSI 4, sent as 40 + 4. The search leaves out the start of the
  // sequence, since other parameters may precede the colour.
  EXPECT_TRUE(Contains(drawn, "93m")) << "yellow as bright colour 11";
  EXPECT_TRUE(Contains(drawn, "44m")) << "blue background";
  EXPECT_EQ(renderer.TerminalColumns(), 80);
  EXPECT_EQ(renderer.TerminalRows(), 25);
  EXPECT_FALSE(renderer.TooSmall());
  termios open_modes{};
  ASSERT_EQ(tcgetattr(pty.slave(), &open_modes), 0);
  EXPECT_TRUE(SameModes(open_modes, before)) << "the renderer leaves the modes to the keyboard";

  renderer.Close();
  EXPECT_FALSE(renderer.IsOpen());
  const std::string closing = pty.Take();
  EXPECT_TRUE(Contains(closing, "\x1b[?1049l")) << "back to the normal screen";
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(SameModes(after, before));
  renderer.Close();  // a second close does nothing
  EXPECT_EQ(pty.Take(), "");
}

TEST(TerminalRenderer, SendsOnlyWhatChanged) {
  PseudoTerminal pty(80, 25);
  ASSERT_TRUE(pty.ok());
  TextScreen screen;
  screen.Fill('.', 0x07);
  TerminalRenderer renderer(screen);
  ASSERT_TRUE(renderer.Open(pty.slave(), "xterm-256color")) << renderer.Error();
  // The screen has 80 x 25 = 2000 cells of at least one byte each, so a full drawing with its
  // control sequences must exceed 2000 bytes.
  EXPECT_GT(pty.Take().size(), 2000u);
  renderer.Refresh();
  EXPECT_EQ(pty.Take(), "") << "nothing changed, nothing sent";
  screen.PutCell(40, 12, 'Z', 0x07);
  renderer.Refresh();
  const std::string step = pty.Take();
  EXPECT_TRUE(Contains(step, "Z"));
  // One changed cell costs a cursor movement, perhaps an attribute, and the character. Staying
  // below 80 bytes shows that not even the one row was sent again.
  EXPECT_LT(step.size(), 80u) << testing::PrintToString(step);
  // After something else wrote to the terminal, everything is sent again.
  renderer.Invalidate();
  renderer.Refresh();
  EXPECT_GT(pty.Take().size(), 2000u);
}

TEST(TerminalRenderer, ShowsAMessageOnATooSmallTerminalUntilItIsLargeEnough) {
  PseudoTerminal pty(70, 20);
  ASSERT_TRUE(pty.ok());
  TextScreen screen;
  screen.DirectWrite(1, 1, "Picture", 0x07);
  TerminalRenderer renderer(screen);
  ASSERT_TRUE(renderer.Open(pty.slave(), "xterm-256color")) << renderer.Error();
  std::string step = pty.Take();
  EXPECT_TRUE(renderer.TooSmall());
  EXPECT_TRUE(Contains(step, kTooSmallText));
  EXPECT_TRUE(Contains(step, "It has 70 columns and 20 rows."));
  EXPECT_FALSE(Contains(step, "Picture"));
  // The text goes into the screen although it cannot be shown; it has to appear once the terminal
  // has grown, which is checked below.
  screen.DirectWrite(1, 2, "More", 0x07);
  renderer.Refresh();
  EXPECT_FALSE(Contains(pty.Take(), "More")) << "nothing of the screen while too small";

  pty.Resize(100, 30);
  renderer.Refresh();
  step = pty.Take();
  EXPECT_FALSE(renderer.TooSmall());
  EXPECT_TRUE(Contains(step, "Picture"));
  EXPECT_TRUE(Contains(step, "More"));
  EXPECT_EQ(renderer.TerminalColumns(), 100);

  // Narrower than the message itself: it is cut, nothing breaks.
  pty.Resize(20, 12);
  renderer.Refresh();
  step = pty.Take();
  // The message is broken into lines that fit.
  for (const char* part : {"This screen needs a", "terminal of at least", "80 columns and 25", "It has 20 columns",
                           "and 12 rows. Please", "make the terminal", "larger."}) {
    // The breaks follow from 20 columns: "terminal of at least" fills a line exactly, while "80
    // columns and 25 rows." would need 23 and so breaks before "rows."
    EXPECT_TRUE(Contains(step, part)) << part << " in " << testing::PrintToString(step);
  }
  // Fewer rows than lines of the message: as much as fits.
  pty.Resize(20, 3);
  renderer.Refresh();
  EXPECT_TRUE(Contains(pty.Take(), "This screen needs a"));
  // Exactly 80 by 25 is enough: the limits are inclusive.
  pty.Resize(80, 25);
  renderer.Refresh();
  EXPECT_TRUE(Contains(pty.Take(), "Picture"));
}

TEST(TerminalRenderer, FollowsTheCursorAndRingsTheBell) {
  PseudoTerminal pty(80, 25);
  ASSERT_TRUE(pty.ok());
  TextScreen screen;
  TerminalRenderer renderer(screen);
  ASSERT_TRUE(renderer.Open(pty.slave(), "xterm-256color")) << renderer.Error();
  // Discards the opening drawing, which may itself contain cursor sequences, so that the checks
  // below see only their own step.
  pty.Take();
  screen.SetCursorVisible(false);
  renderer.Refresh();
  EXPECT_TRUE(Contains(pty.Take(), "\x1b[?25l")) << "cursor hidden";
  screen.SetCursorVisible(true);
  screen.MoveCursor(10, 5);
  renderer.Refresh();
  const std::string step = pty.Take();
  EXPECT_TRUE(Contains(step, "\x1b[?25h")) << "cursor shown";
  // The escape sequence names the row first, while MoveCursor takes the column first: column 10,
  // row 5 becomes "5;10". Both count from 1.
  EXPECT_TRUE(Contains(step, "\x1b[5;10H")) << testing::PrintToString(step);
  screen.Write("\a");
  renderer.Refresh();
  EXPECT_TRUE(Contains(pty.Take(), "\a"));
  renderer.Refresh();
  EXPECT_FALSE(Contains(pty.Take(), "\a")) << "one ring per bell";
}

TEST(TerminalRenderer, DrawsOnTerminalsWithEightColoursOrNone) {
  // The terminal descriptions differ in colour: xterm has eight colours, vt100 has none.
  for (const char* type : {"xterm", "vt100"}) {
    PseudoTerminal pty(80, 25);
    ASSERT_TRUE(pty.ok());
    TextScreen screen;
    screen.Fill(0xB1, 0x4E);  // yellow on red
    screen.DirectWrite(1, 1, "Bright", 0x0F);
    TerminalRenderer renderer(screen);
    ASSERT_TRUE(renderer.Open(pty.slave(), type)) << type << ": " << renderer.Error();
    const std::string drawn = pty.Take();
    EXPECT_TRUE(Contains(drawn, "Bright")) << type;
    // Four shades in a row are found only if no control sequence is sent between neighbouring
    // cells of the same attribute.
    EXPECT_TRUE(Contains(drawn, "▒▒▒▒")) << type;
    // Without bright colours, bold has to carry the intensity of 0x0F. The three searches accept
    // the bold parameter alone, last or first in its sequence.
    EXPECT_TRUE(Contains(drawn, "\x1b[1m") || Contains(drawn, ";1m") || Contains(drawn, "[1;")) << type;
    renderer.Close();
  }
}

TEST(TerminalRenderer, KeyboardAndRendererMayOpenAndCloseInAnyOrder) {
  PseudoTerminal pty(80, 25);
  ASSERT_TRUE(pty.ok());
  termios original{};
  ASSERT_EQ(tcgetattr(pty.slave(), &original), 0);
  TextScreen screen;
  for (bool keyboard_first : {true, false}) {
    // On the second pass this stays null and the keyboard is made only after the renderer has
    // opened.
    auto keyboard = keyboard_first ? std::make_unique<TerminalKeyboard>(pty.slave()) : nullptr;
    TerminalRenderer renderer(screen);
    ASSERT_TRUE(renderer.Open(pty.slave(), "xterm-256color")) << renderer.Error();
    if (!keyboard) keyboard = std::make_unique<TerminalKeyboard>(pty.slave());
    termios raw{};
    ASSERT_EQ(tcgetattr(pty.slave(), &raw), 0);
    renderer.Close();
    termios after_renderer{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after_renderer), 0);
    // With the renderer opened first, the modes it met were the original ones. Putting those back
    // on closing would take raw mode away from a keyboard still in use.
    EXPECT_TRUE(SameModes(after_renderer, raw)) << "keyboard first: " << keyboard_first;
    // Guards the comparison above, which would also hold if the keyboard had never changed the
    // modes.
    EXPECT_EQ(after_renderer.c_lflag & ICANON, 0u);
    keyboard.reset();
    termios after_keyboard{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after_keyboard), 0);
    EXPECT_TRUE(SameModes(after_keyboard, original)) << "keyboard first: " << keyboard_first;
    pty.Take();
  }
}

TEST(TerminalRenderer, LendsTheTerminalToAChildAndRepaintsAllOfItAfterwards) {
  PseudoTerminal pty(80, 25);
  ASSERT_TRUE(pty.ok());
  termios original{};
  ASSERT_EQ(tcgetattr(pty.slave(), &original), 0);
  TextScreen screen;
  screen.DirectWrite(1, 1, "Door screen", 0x1E);
  screen.DirectWrite(1, 25, "status line", 0x70);
  TerminalKeyboard keyboard(pty.slave());
  TerminalRenderer renderer(screen);
  ASSERT_TRUE(renderer.Open(pty.slave(), "xterm-256color")) << renderer.Error();
  pty.Take();
  termios raw{};
  ASSERT_EQ(tcgetattr(pty.slave(), &raw), 0);

  renderer.Suspend();
  keyboard.Suspend();
  EXPECT_TRUE(renderer.Suspended());
  // Suspended still counts as open, so Resume() can follow without another Open().
  EXPECT_TRUE(renderer.IsOpen());
  EXPECT_TRUE(Contains(pty.Take(), "\x1b[?1049l")) << "the child gets the normal screen";
  termios lent{};
  ASSERT_EQ(tcgetattr(pty.slave(), &lent), 0);
  EXPECT_TRUE(SameModes(lent, original)) << "and the terminal's own modes";
  screen.DirectWrite(1, 2, "changed meanwhile", 0x07);
  renderer.Refresh();
  EXPECT_EQ(pty.Take(), "") << "nothing is drawn while the child has the terminal";

  // The child wrote over the terminal; afterwards all of the screen comes back.
  keyboard.Resume();
  renderer.Resume();
  EXPECT_FALSE(renderer.Suspended());
  const std::string back = pty.Take();
  EXPECT_TRUE(Contains(back, "\x1b[?1049h"));
  // This text was already sent before the suspension and has not changed since. Finding it again
  // proves a full repaint, not just the difference.
  EXPECT_TRUE(Contains(back, "Door screen"));
  EXPECT_TRUE(Contains(back, "changed meanwhile"));
  EXPECT_TRUE(Contains(back, "status line"));
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(SameModes(after, raw)) << "the keyboard's raw mode again";

  // Closing while lent leaves the terminal as found.
  renderer.Suspend();
  keyboard.Suspend();
  // Both are closed while still suspended, with no Resume() in between; the original modes must
  // survive that.
  renderer.Close();
  keyboard.Close();
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_TRUE(SameModes(after, original));
}

TEST(TerminalRenderer, RefusesAnUnknownTerminalTypeAndASecondOpen) {
  PseudoTerminal pty(80, 25);
  ASSERT_TRUE(pty.ok());
  TextScreen screen;
  TerminalRenderer renderer(screen);
  EXPECT_FALSE(renderer.Open(pty.slave(), "no-such-terminal-type"));
  EXPECT_TRUE(Contains(renderer.Error(), "no-such-terminal-type")) << renderer.Error();
  EXPECT_FALSE(renderer.IsOpen());
  renderer.Refresh();  // closed: does nothing
  // The same object opens after the failed attempt, so a refusal must leave nothing behind that
  // blocks a later Open().
  ASSERT_TRUE(renderer.Open(pty.slave(), "xterm-256color")) << renderer.Error();
  EXPECT_FALSE(renderer.Open(pty.slave(), "xterm-256color"));
  // The refused second Open() must not close or replace the first.
  EXPECT_TRUE(renderer.IsOpen());
}

TEST(TerminalRenderer, NeedsATerminalType) {
  PseudoTerminal pty(80, 25);
  ASSERT_TRUE(pty.ok());
  const char* saved = std::getenv("TERM");
  // Copied because the pointer from getenv may no longer be valid once the environment is changed.
  const std::string saved_term = saved ? saved : "";
  unsetenv("TERM");
  TextScreen screen;
  TerminalRenderer renderer(screen);
  EXPECT_FALSE(renderer.Open(pty.slave()));
  EXPECT_TRUE(Contains(renderer.Error(), "TERM"));
  setenv("TERM", "xterm-256color", 1);
  EXPECT_TRUE(renderer.Open(pty.slave())) << renderer.Error();
  renderer.Close();
  // The environment belongs to the whole test process, so it is put back for later tests, with an
  // unset variable kept apart from an empty one.
  if (saved) {
    setenv("TERM", saved_term.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
}  // namespace platform
