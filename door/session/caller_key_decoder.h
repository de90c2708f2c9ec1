// The caller's bytes as the door's keys.
//
// CallerKeyDecoder is bytes in, keys out, with no input or output of its
// own: GetKey feeds it what the line delivers (telnet already taken off)
// and tells it when the escape delay has passed without a further byte.
// The escape tokenizer (platform/escape_tokenizer.h) takes the bytes apart;
// this is the caller's map of its tokens to the door's keys.
// Key codes are GetKey's: characters as typed, 27 Esc, 200 Up, 201 Down,
// 202 Left, 203 Right.
//
// Bytes of 80h and up are CP437 characters as they come, or, from a caller
// on a UTF-8 terminal (the UTF8 switch), parts of UTF-8 characters: a
// character that CP437 holds becomes its CP437 byte (é is 82h), any other
// (€, an emoji) nothing; a broken or overlong sequence is dropped whole and
// never turns into keys, and a byte that breaks one off counts on its own.
//
// Escape sequences are read whole, to their final byte, and never typed:
//  - a control sequence, ESC [ parameters final byte: the cursor keys
//    ESC [ A to D, with or without parameters (ESC [ 1 ; 5 A, Ctrl-Up, is
//    plain Up); PgDn and PgUp, ESC [ 6 ~ and ESC [ 5 ~ (modifiers after a
//    ";" as for the cursor keys) and the ANSI-BBS forms ESC [ U and ESC [ V
//    of SyncTERM and its kind, as the keys SetPageKeys gives them, else
//    nothing; and nothing for any other (F5 ESC [ 1 5 ~, a cursor-position
//    report ESC [ 2 ; 40 R);
//  - ESC [ [ and one more byte (F1 to F5 of the Linux console, ESC [ [ A
//    to ESC [ [ E): nothing;
//  - ESC O and a final byte (the cursor keys in application mode, SS3): A to
//    D the cursor keys, anything else nothing; parameters, as some
//    terminals send with modifiers (ESC O 5 A), are read over;
//  - ESC and any other byte: Esc, and that byte is lost, except another ESC,
//    which begins anew;
//  - ESC alone: Esc at Timeout(), when no byte followed within the delay.
// A begun sequence waits for its next byte as long as it takes; one broken
// off by a byte that cannot belong to it (a control code, a byte of 80h or
// more) is dropped, and that byte counts on its own. Nothing held grows
// with a sequence, so no sequence is too long.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/escape_tokenizer.h"

namespace kelvane {

class CallerKeyDecoder {
 public:
  enum class Charset : std::uint8_t { kCp437, kUtf8 };

  CallerKeyDecoder();

  // How bytes of 80h and up are read; CP437 unless set.
  void SetCharset(Charset charset);
  // The keys PgDn and PgUp give; 0 (as unless set) drops them whole.
  void SetPageKeys(std::uint8_t page_down, std::uint8_t page_up) {
    page_down_ = page_down;
    page_up_ = page_up;
  }

  // Takes one byte; the key it completes, if any (at most one a byte).
  std::optional<std::uint8_t> Feed(std::uint8_t byte);

  // True while a lone ESC is held: the owner calls Timeout() when no byte
  // follows it within the escape delay.
  bool EscapeHeld() const { return tokenizer_.EscapeHeld(); }
  // True while any begun sequence is held.
  bool Busy() const { return tokenizer_.Busy(); }

  // No byte came within the escape delay: a lone ESC is Esc; a begun
  // sequence goes on waiting.
  std::optional<std::uint8_t> Timeout();

 private:
  std::optional<std::uint8_t> KeyForToken(const platform::EscapeToken& token) const;
  std::optional<std::uint8_t> KeyForOtherToken(const platform::EscapeToken& token) const;
  std::optional<std::uint8_t> SequenceKey(const platform::EscapeToken& token) const;

  platform::EscapeTokenizer tokenizer_;
  std::uint8_t page_down_ = 0;
  std::uint8_t page_up_ = 0;
};

}  // namespace kelvane
