// Decodes the bytes a terminal sends for its keys into BIOS keys.
//
// Bytes in, keys out, no input or output of its own: the keyboard reader
// (terminal_keyboard.h) feeds it what it reads and tells it when the escape
// delay has passed without a further byte. The escape tokenizer
// (escape_tokenizer.h) takes the bytes apart; this is the sysop's map of its
// tokens to BIOS keys.
//
// What it understands:
//  - ASCII and control characters, as KeyForCharacter gives them (8 and 127
//    Backspace, CR and LF Enter);
//  - UTF-8 characters that CP437 holds, as their CP437 byte with scan code 0;
//    other characters are dropped;
//  - the escape sequences of the cursor, editing and function keys sent by
//    xterm and the terminals that follow it, VT220, rxvt, PuTTY and the Linux
//    console, with the xterm and rxvt forms for Shift, Ctrl and Alt;
//  - ESC followed by a character as Alt with that key.
// A lone ESC becomes Esc only at Timeout(), since it may begin a sequence.
// An unknown complete sequence is dropped; so is a begun sequence at
// Timeout(), and a sequence broken off by a byte that cannot belong to it
// (that byte then counts on its own). Sequences longer than any key's are
// skipped to their last byte without being stored, so nothing grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/escape_tokenizer.h"

namespace platform {

class KeyDecoder {
 public:
  // The longest sequence kept after its ESC; longer ones are skipped.
  static constexpr std::size_t kMaxSequenceLength = EscapeToken::kMaxTextLength;

  KeyDecoder();

  // Takes one byte; appends the keys it completes (none, one or two).
  void Feed(std::uint8_t byte, std::vector<BiosKey>& keys);
  void Feed(std::string_view bytes, std::vector<BiosKey>& keys);

  // True while bytes are held that a further byte may complete: the owner
  // calls Timeout() when none comes within the escape delay.
  bool Waiting() const { return tokenizer_.Busy(); }

  // No byte came within the escape delay: a lone ESC becomes Esc, any other
  // begun sequence or character is dropped.
  void Timeout(std::vector<BiosKey>& keys);

 private:
  EscapeTokenizer tokenizer_;
};

// The key of one complete escape sequence, given without its leading ESC
// ("[A", "[5;5~", "OP"); scan code 0 and character 0 when it is no key.
BiosKey KeyForSequence(std::string_view sequence);

}  // namespace platform
