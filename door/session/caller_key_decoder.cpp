// The caller's map of the escape tokenizer's tokens to the door's keys, with
// its table of the sequences that are keys.
#include "door/session/caller_key_decoder.h"

#include "base/cp437.h"
#include "door/session/key_input.h"

namespace kelvane {

namespace {

using platform::EscapeToken;
using platform::EscapeTokenizer;

// The caller's terminal may send any byte after ESC: ESC takes it with it
// (Esc, and the byte lost), and a sequence of any length is read whole.
constexpr EscapeTokenizer::Options kTokenizerOptions{
    .charset = EscapeTokenizer::Options::Charset::kEightBit,
    .pairs_with_escape = nullptr,
    .dollar_ends_sequence = false,
    .long_sequences = EscapeTokenizer::Options::LongSequences::kRead,
};

// What a sequence stands for: a door key, or PgDn and PgUp, whose keys
// SetPageKeys gives.
enum class SequenceMeaning : std::uint8_t { kUp, kDown, kLeft, kRight, kPageDown, kPageUp };

constexpr int kAnyParameter = -1;

struct SequenceEntry {
  EscapeToken::Kind kind;
  std::uint8_t final_byte;
  int first_parameter;  // kAnyParameter: whatever parameters came
  SequenceMeaning meaning;
};

// The sequences that are keys; every other is nothing. Modifiers after a
// ";" are read over (ESC [ 1 ; 5 A, Ctrl-Up, is Up).
constexpr SequenceEntry kSequenceKeys[] = {
    // The cursor keys, normal mode (CSI) and application mode (SS3).
    {EscapeToken::Kind::kControlSequence, 'A', kAnyParameter, SequenceMeaning::kUp},
    {EscapeToken::Kind::kControlSequence, 'B', kAnyParameter, SequenceMeaning::kDown},
    {EscapeToken::Kind::kControlSequence, 'C', kAnyParameter, SequenceMeaning::kRight},
    {EscapeToken::Kind::kControlSequence, 'D', kAnyParameter, SequenceMeaning::kLeft},
    {EscapeToken::Kind::kSs3, 'A', kAnyParameter, SequenceMeaning::kUp},
    {EscapeToken::Kind::kSs3, 'B', kAnyParameter, SequenceMeaning::kDown},
    {EscapeToken::Kind::kSs3, 'C', kAnyParameter, SequenceMeaning::kRight},
    {EscapeToken::Kind::kSs3, 'D', kAnyParameter, SequenceMeaning::kLeft},
    // PgDn and PgUp: VT220 and the terminals that follow it, and the ANSI-BBS
    // forms of SyncTERM and its kind.
    {EscapeToken::Kind::kControlSequence, '~', 6, SequenceMeaning::kPageDown},
    {EscapeToken::Kind::kControlSequence, '~', 5, SequenceMeaning::kPageUp},
    {EscapeToken::Kind::kControlSequence, 'U', kAnyParameter, SequenceMeaning::kPageDown},
    {EscapeToken::Kind::kControlSequence, 'V', kAnyParameter, SequenceMeaning::kPageUp},
};

// The key of a character: ASCII as it is, any other as its CP437 byte when
// that is in the upper half (the lower half comes as single bytes), else
// none.
std::optional<std::uint8_t> CharacterKey(char32_t character) {
  if (character < 0x80) return static_cast<std::uint8_t>(character);
  const std::optional<std::uint8_t> ch = UnicodeToCp437(character);
  if (ch && *ch >= 0x80) return ch;
  return std::nullopt;
}

const SequenceEntry* LookUp(const EscapeToken& token) {
  // A private marker or an intermediate byte makes a sequence no key sends.
  if (token.private_parameters || token.intermediates) return nullptr;
  for (const SequenceEntry& entry : kSequenceKeys) {
    if (entry.kind == token.kind && entry.final_byte == token.final_byte &&
        (entry.first_parameter == kAnyParameter || entry.first_parameter == token.first_parameter)) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

CallerKeyDecoder::CallerKeyDecoder() : tokenizer_(kTokenizerOptions) {}

void CallerKeyDecoder::SetCharset(Charset charset) {
  tokenizer_.SetCharset(charset == Charset::kUtf8 ? EscapeTokenizer::Options::Charset::kUtf8
                                                  : EscapeTokenizer::Options::Charset::kEightBit);
}

std::optional<std::uint8_t> CallerKeyDecoder::KeyForToken(const EscapeToken& token) const {
  // Nearly every byte is a character: those first, the rest out of line.
  if (token.kind == EscapeToken::Kind::kCharacter) return CharacterKey(token.character);
  return KeyForOtherToken(token);
}

std::optional<std::uint8_t> CallerKeyDecoder::KeyForOtherToken(const EscapeToken& token) const {
  switch (token.kind) {
    case EscapeToken::Kind::kCharacter:
      return CharacterKey(token.character);
    case EscapeToken::Kind::kByte:
      return token.byte;
    case EscapeToken::Kind::kEscape:
    case EscapeToken::Kind::kEscapeAndByte:
      return kKeyEsc;
    case EscapeToken::Kind::kControlSequence:
    case EscapeToken::Kind::kSs3:
      return SequenceKey(token);
    case EscapeToken::Kind::kLinuxConsole:
    case EscapeToken::Kind::kOverlong:
    case EscapeToken::Kind::kBrokenOff:
    case EscapeToken::Kind::kInvalid:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> CallerKeyDecoder::SequenceKey(const EscapeToken& token) const {
  const SequenceEntry* entry = LookUp(token);
  if (entry == nullptr) return std::nullopt;
  // In the order of SequenceMeaning; a page key of 0 is none.
  const std::uint8_t keys[] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight, page_down_, page_up_};
  const std::uint8_t key = keys[static_cast<std::size_t>(entry->meaning)];
  return key != 0 ? std::optional<std::uint8_t>(key) : std::nullopt;
}

std::optional<std::uint8_t> CallerKeyDecoder::Feed(std::uint8_t byte) {
  // A byte gives at most one key: where it gives two tokens, the first is
  // a sequence it broke off.
  std::optional<std::uint8_t> key;
  for (const EscapeToken& token : tokenizer_.Feed(byte)) {
    if (const std::optional<std::uint8_t> k = KeyForToken(token)) key = k;
  }
  return key;
}

std::optional<std::uint8_t> CallerKeyDecoder::Timeout() {
  if (const std::optional<EscapeToken> token = tokenizer_.Timeout()) return KeyForToken(*token);
  return std::nullopt;
}

}  // namespace kelvane
