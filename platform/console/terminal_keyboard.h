// The sysop's keyboard read from a terminal.
//
// The terminal's bytes are read without waiting whenever the program asks
// whether a key is there, and turned into BIOS keys by the KeyDecoder. An
// ESC that may begin a sequence is held until the escape delay has passed
// without a further byte, measured on a clock given by the owner so that
// tests run without waiting. A byte's time is the time it is read, so the
// owner asks often (every pass of its wait loop) or waits on Fd() itself,
// no longer than TimeToEscapeTimeout().
//
// While it is open the terminal (when the descriptor is one) is in raw
// mode: no echo, no line editing, no signals from keys (Ctrl-C, Ctrl-Z and
// Ctrl-\ arrive as the bytes 3, 26 and 28, so a stray key cannot end a door
// without its exit routine), no flow control from Ctrl-S and Ctrl-Q, and CR
// arrives as CR. Output processing is left as it was. Close() or the
// destructor puts the terminal's modes back as they were found; Close() is
// safe to call more than once and from an exit path.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <termios.h>

#include "platform/console/key_decoder.h"
#include "platform/console/local_keyboard.h"

namespace platform {

class TerminalKeyboard final : public LocalKeyboard {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kDefaultEscapeDelay{100};

  // Reads from fd, which stays the owner's and is not closed here.
  explicit TerminalKeyboard(int fd, Clock clock = nullptr,
                            std::chrono::milliseconds escape_delay = kDefaultEscapeDelay);
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  // Restores the terminal's modes and stops reading; later reads give Esc.
  void Close();
  // The terminal in the modes found, for a child program; Resume() puts it
  // into raw mode again.
  void Suspend() override;
  void Resume() override;

  // True when the descriptor is a terminal that was put into raw mode.
  bool RawMode() const { return raw_mode_; }
  int Fd() const { return fd_; }
  // How long a begun sequence may still wait for its next byte, so that an
  // owner that waits on the descriptor itself knows when to look again;
  // nothing when no sequence is begun.
  std::optional<std::chrono::milliseconds> TimeToEscapeTimeout() const;

  bool InputEnded() const override;

 protected:
  bool KeyReady() override;
  BiosKey NextKey() override;

 private:
  // Reads what the terminal has sent, decodes it and applies the escape
  // delay.
  void Pump();

  int fd_;
  Clock clock_;
  std::chrono::milliseconds escape_delay_;
  KeyDecoder decoder_;
  std::vector<BiosKey> keys_;
  std::size_t next_key_ = 0;
  std::chrono::steady_clock::time_point last_byte_time_{};
  bool ended_ = false;
  bool closed_ = false;
  bool raw_mode_ = false;
  bool suspended_ = false;
  termios saved_modes_{};
};

}  // namespace platform
