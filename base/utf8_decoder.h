// UTF-8, one byte at a time.
//
// Utf8Decoder is bytes in, characters out, with no input or output of its
// own; the keyboards and the tests' terminal model feed it what they read.
// A character comes out only when its sequence is complete and in its
// shortest form: an overlong form, a surrogate, a value past U+10FFFF, a
// byte that cannot start a character and a lone continuation byte make no
// character, and the whole of such a sequence is dropped. A sequence cut
// short by a byte that cannot continue it is dropped too, and that byte is
// handed back to be read on its own.
#pragma once

#include <cstdint>

namespace kelvane {

class Utf8Decoder {
 public:
  enum class Step : std::uint8_t {
    kMore,       // the byte was taken; the character is not complete yet
    kCharacter,  // character() is complete (ASCII bytes come out at once)
    kDropped,    // the byte was taken and, with what came before it, makes no character
    kBrokenOff,  // the begun sequence is dropped; the byte was not taken and starts afresh
  };

  Step Feed(std::uint8_t byte);
  char32_t character() const { return character_; }
  void Reset();

 private:
  char32_t value_ = 0;
  char32_t character_ = 0;
  int missing_ = 0;
  int length_ = 0;
};

}  // namespace kelvane
