// The bytes a terminal sends for its keys, taken apart into tokens:
// characters and whole escape sequences.
//
// EscapeTokenizer is bytes in, tokens out, with no input or output of its
// own. It knows the shapes of sequences, not the keys they stand for: the
// sysop's key decoder (key_decoder.h) and the caller's
// (door/session/caller_key_decoder.h) each map its tokens to keys of their
// own, and each sets the few points where the two read bytes differently
// (EscapeTokenizerOptions).
//
// The shapes:
//  - a control sequence: ESC [, parameter bytes (30h to 3Fh) and
//    intermediate bytes (20h to 2Fh) in any order, and a final byte (40h to
//    7Eh);
//  - the Linux console's F1 to F5: ESC [ [ and a final byte;
//  - SS3: ESC O, digits and ';', and a final byte;
//  - ESC and a byte the options pair with it (an Alt key, or Esc with a lost
//    byte); before any other byte, another ESC among them, ESC is a lone ESC
//    and the byte counts on its own;
//  - a lone ESC at Timeout(), when no byte followed it in time;
//  - a character: an ASCII byte, a UTF-8 character (utf8_decoder.h) or, in
//    the eight-bit charset, a byte of 80h or more as it is.
// A byte that cannot belong to the sequence or UTF-8 character begun breaks
// it off: the begun part is a kBrokenOff token and the byte counts on its
// own. Of a sequence the text is kept up to kMaxTextLength bytes; what
// becomes of a longer one is an option. Nothing grows and nothing is
// allocated: a byte gives at most two tokens, returned by value.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/utf8_decoder.h"

namespace platform {

struct EscapeToken {
  enum class Kind : std::uint8_t {
    kCharacter,        // `character`: an ASCII byte or a UTF-8 character
    kByte,             // `byte`: a byte of 80h or more, in the eight-bit charset
    kEscape,           // a lone ESC
    kEscapeAndByte,    // `byte`: the byte ESC came before
    kControlSequence,  // ESC [ ... final byte
    kLinuxConsole,     // ESC [ [ final byte
    kSs3,              // ESC O ... final byte
    kOverlong,         // a sequence longer than kept, read over to its final byte
    kBrokenOff,        // a begun sequence or character cut off by a byte that cannot belong to it
    kInvalid,          // bytes that make no UTF-8 character
  };

  Kind kind = Kind::kCharacter;
  char32_t character = 0;
  std::uint8_t byte = 0;
  // Of the sequences: the final byte; the first parameter's value (0 when
  // it has no digits, at most kParameterCap), read up to the first
  // parameter byte that is no digit; whether a parameter byte 3Ch to 3Fh
  // (a private marker, which no key sends) or an intermediate byte came.
  std::uint8_t final_byte = 0;
  std::uint16_t first_parameter = 0;
  bool private_parameters = false;
  bool intermediates = false;
  // The sequence after its ESC ("[1;5A", "OP", "[[A") when it was no longer
  // than kMaxTextLength; empty otherwise. Valid until the next Feed.
  std::string_view text;

  static constexpr std::size_t kMaxTextLength = 16;
  static constexpr std::uint16_t kParameterCap = 1000;

  static constexpr EscapeToken Character(char32_t character) {
    EscapeToken token;
    token.kind = Kind::kCharacter;
    token.character = character;
    return token;
  }
};

// The tokens one byte completes, in order: none, one or two.
class EscapeTokens {
 public:
  const EscapeToken* begin() const { return tokens_.data(); }
  const EscapeToken* end() const { return tokens_.data() + count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const EscapeToken& operator[](std::size_t i) const { return tokens_[i]; }

 private:
  friend class EscapeTokenizer;
  void Add(const EscapeToken& token) {
    assert(count_ < tokens_.size());
    tokens_[count_++] = token;
  }

  std::array<EscapeToken, 2> tokens_;
  std::uint8_t count_ = 0;
};

struct EscapeTokenizerOptions {
  enum class Charset : std::uint8_t {
    kUtf8,      // bytes of 80h and up are parts of UTF-8 characters
    kEightBit,  // each byte of 80h and up is a character as it is
  };
  enum class LongSequences : std::uint8_t {
    // Read whole by the rules of their kind, given with their parameters'
    // summary and no text.
    kRead,
    // Read over to a final byte by the rules of a control sequence, and
    // given as one kOverlong token.
    kSkip,
  };

  Charset charset = Charset::kUtf8;
  // Whether ESC takes a byte with it as kEscapeAndByte; nullptr pairs it
  // with every byte. Never asked about ESC, '[' or 'O'.
  bool (*pairs_with_escape)(std::uint8_t byte) = nullptr;
  // '$' ends a control sequence (rxvt's ESC [ n $, a Shift form) instead of
  // being an intermediate byte.
  bool dollar_ends_sequence = false;
  LongSequences long_sequences = LongSequences::kRead;
};

class EscapeTokenizer {
 public:
  using Options = EscapeTokenizerOptions;

  EscapeTokenizer() = default;
  explicit EscapeTokenizer(const Options& options) : options_(options) {}

  void SetCharset(Options::Charset charset) { options_.charset = charset; }

  // Takes one byte; the tokens it completes.
  EscapeTokens Feed(std::uint8_t byte) {
    EscapeTokens tokens;
    // Most bytes are ASCII characters between sequences: they go by as the
    // ground state's table would take them, without a look-up.
    if (state_ == State::kGround && byte < 0x80 && byte != kEsc) {
      tokens.Add(EscapeToken::Character(byte));
    } else {
      Step(byte, tokens);
    }
    return tokens;
  }

  // No byte came within the escape delay: a lone ESC held is given as
  // kEscape. Any other begun sequence or character is kept.
  std::optional<EscapeToken> Timeout();
  // Drops whatever is begun.
  void Abandon();

  // True while a lone ESC is held.
  bool EscapeHeld() const { return state_ == State::kEscape; }
  // True while bytes are held that a further byte may complete.
  bool Busy() const { return state_ != State::kGround; }

  // The states, public for the byte tables in escape_tokenizer.cpp.
  enum class State : std::uint8_t {
    kGround,
    kEscape,        // ESC
    kCsiEntry,      // ESC [
    kCsi,           // ESC [ and more of a control sequence, or an overlong sequence
    kLinuxConsole,  // ESC [ [
    kSs3,           // ESC O and its parameters
    kUtf8,          // a UTF-8 character begun
  };

 private:
  static constexpr std::uint8_t kEsc = 0x1B;

  void Step(std::uint8_t byte, EscapeTokens& tokens);
  void BeginSequence();
  void Keep(std::uint8_t byte);
  void Parameter(std::uint8_t byte);
  void Finish(State state, std::uint8_t final_byte, EscapeTokens& tokens);
  bool StepUtf8(std::uint8_t byte, EscapeTokens& tokens);

  Options options_;
  State state_ = State::kGround;
  kelvane::Utf8Decoder utf8_;
  std::array<char, EscapeToken::kMaxTextLength> text_{};
  std::uint8_t length_ = 0;
  bool text_whole_ = true;
  bool overlong_ = false;
  std::uint16_t first_parameter_ = 0;
  bool first_parameter_done_ = false;
  bool private_parameters_ = false;
  bool intermediates_ = false;
};

}  // namespace platform
