// The tokenizer's state machine, written as tables in the way of a VT
// parser: for each state, ranges of bytes with what a byte of the range does
// and the state it leads to. The rules of a state are painted in order, a
// later rule over an earlier one, into one 256-entry table per state at
// compile time, so each byte costs one look-up.
#include "platform/escape_tokenizer.h"

#include <algorithm>
#include <span>

namespace platform {
namespace {

using State = EscapeTokenizer::State;
constexpr std::size_t kStateCount = static_cast<std::size_t>(State::kUtf8) + 1;

enum class Action : std::uint8_t {
  kCharacter,     // an ASCII character
  kHighByte,      // a byte of 80h or more in the ground state: by the charset
  kBeginEscape,   // ESC: a sequence may follow
  kEscapeAgain,   // ESC after ESC: a lone ESC, and a new one begun
  kAfterEscape,   // ESC and a byte that begins no sequence: by the options
  kIntroducer,    // '[' or 'O' after ESC, '[' after ESC [
  kParameter,     // a parameter byte
  kIntermediate,  // an intermediate byte
  kDollar,        // '$' in a control sequence: by the options
  kFinal,         // the final byte
  kBreakOff,      // a byte that cannot belong to the sequence begun
  kUtf8Byte,      // a byte of a UTF-8 character begun
};

struct Rule {
  State state;
  std::uint8_t first;
  std::uint8_t last;
  Action action;
  State next;
};

constexpr Rule kRules[] = {
    // Characters, and ESC.
    {State::kGround, 0x00, 0x7F, Action::kCharacter, State::kGround},
    {State::kGround, 0x1B, 0x1B, Action::kBeginEscape, State::kEscape},
    {State::kGround, 0x80, 0xFF, Action::kHighByte, State::kGround},

    // After ESC: a sequence's introducer, or the byte ESC goes with.
    {State::kEscape, 0x00, 0xFF, Action::kAfterEscape, State::kGround},
    {State::kEscape, 0x1B, 0x1B, Action::kEscapeAgain, State::kEscape},
    {State::kEscape, '[', '[', Action::kIntroducer, State::kCsiEntry},
    {State::kEscape, 'O', 'O', Action::kIntroducer, State::kSs3},

    // ESC [ and nothing yet: a control sequence, or the Linux console's form.
    {State::kCsiEntry, 0x00, 0xFF, Action::kBreakOff, State::kGround},
    {State::kCsiEntry, 0x20, 0x2F, Action::kIntermediate, State::kCsi},
    {State::kCsiEntry, '$', '$', Action::kDollar, State::kCsi},
    {State::kCsiEntry, 0x30, 0x3F, Action::kParameter, State::kCsi},
    {State::kCsiEntry, 0x40, 0x7E, Action::kFinal, State::kGround},
    {State::kCsiEntry, '[', '[', Action::kIntroducer, State::kLinuxConsole},

    // The rest of a control sequence, and the whole of an overlong one.
    {State::kCsi, 0x00, 0xFF, Action::kBreakOff, State::kGround},
    {State::kCsi, 0x20, 0x2F, Action::kIntermediate, State::kCsi},
    {State::kCsi, '$', '$', Action::kDollar, State::kCsi},
    {State::kCsi, 0x30, 0x3F, Action::kParameter, State::kCsi},
    {State::kCsi, 0x40, 0x7E, Action::kFinal, State::kGround},

    // ESC [ [: one final byte.
    {State::kLinuxConsole, 0x00, 0xFF, Action::kBreakOff, State::kGround},
    {State::kLinuxConsole, 0x40, 0x7E, Action::kFinal, State::kGround},

    // ESC O: digits and ';' (modifiers, as some terminals send them), and a
    // final byte.
    {State::kSs3, 0x00, 0xFF, Action::kBreakOff, State::kGround},
    {State::kSs3, '0', '9', Action::kParameter, State::kSs3},
    {State::kSs3, ';', ';', Action::kParameter, State::kSs3},
    {State::kSs3, 0x40, 0x7E, Action::kFinal, State::kGround},

    // A UTF-8 character begun: the decoder says.
    {State::kUtf8, 0x00, 0xFF, Action::kUtf8Byte, State::kUtf8},
};

struct Transition {
  Action action = Action::kBreakOff;
  State next = State::kGround;
};

using TransitionTable = std::array<std::array<Transition, 256>, kStateCount>;

constexpr TransitionTable PaintRules(std::span<const Rule> rules) {
  TransitionTable table{};
  for (const Rule& rule : rules) {
    for (int b = rule.first; b <= rule.last; ++b) {
      table[static_cast<std::size_t>(rule.state)][static_cast<std::size_t>(b)] = {rule.action, rule.next};
    }
  }
  return table;
}

constexpr TransitionTable kTransitions = PaintRules(kRules);

// The kind of a sequence ended in a state.
constexpr EscapeToken::Kind SequenceKind(State state) {
  switch (state) {
    case State::kLinuxConsole:
      return EscapeToken::Kind::kLinuxConsole;
    case State::kSs3:
      return EscapeToken::Kind::kSs3;
    default:
      return EscapeToken::Kind::kControlSequence;
  }
}

constexpr EscapeToken TokenOf(EscapeToken::Kind kind) {
  EscapeToken token;
  token.kind = kind;
  return token;
}

constexpr EscapeToken ByteToken(EscapeToken::Kind kind, std::uint8_t byte) {
  EscapeToken token;
  token.kind = kind;
  token.byte = byte;
  return token;
}

bool IsDigit(std::uint8_t b) {
  return b >= '0' && b <= '9';
}

}  // namespace

void EscapeTokenizer::Step(std::uint8_t byte, EscapeTokens& tokens) {
  // A byte that breaks off what was begun goes round once more, in the
  // ground state.
  for (;;) {
    const State state = state_;
    const Transition transition = kTransitions[static_cast<std::size_t>(state)][byte];
    state_ = transition.next;
    switch (transition.action) {
      case Action::kCharacter:
        tokens.Add(EscapeToken::Character(byte));
        return;
      case Action::kHighByte:
        if (options_.charset == Options::Charset::kEightBit) {
          tokens.Add(ByteToken(EscapeToken::Kind::kByte, byte));
          return;
        }
        if (StepUtf8(byte, tokens)) continue;
        return;
      case Action::kBeginEscape:
        BeginSequence();
        return;
      case Action::kEscapeAgain:
        tokens.Add(TokenOf(EscapeToken::Kind::kEscape));
        BeginSequence();
        return;
      case Action::kAfterEscape:
        if (options_.pairs_with_escape == nullptr || options_.pairs_with_escape(byte)) {
          tokens.Add(ByteToken(EscapeToken::Kind::kEscapeAndByte, byte));
          return;
        }
        tokens.Add(TokenOf(EscapeToken::Kind::kEscape));
        continue;
      case Action::kIntroducer:
        Keep(byte);
        return;
      case Action::kParameter:
        Parameter(byte);
        Keep(byte);
        return;
      case Action::kDollar:
        if (options_.dollar_ends_sequence) {
          state_ = State::kGround;
          Finish(state, byte, tokens);
          return;
        }
        [[fallthrough]];
      case Action::kIntermediate:
        intermediates_ = true;
        Keep(byte);
        return;
      case Action::kFinal:
        Finish(state, byte, tokens);
        return;
      case Action::kBreakOff:
        tokens.Add(TokenOf(EscapeToken::Kind::kBrokenOff));
        continue;
      case Action::kUtf8Byte:
        if (StepUtf8(byte, tokens)) continue;
        return;
    }
    return;
  }
}

void EscapeTokenizer::BeginSequence() {
  length_ = 0;
  text_whole_ = true;
  overlong_ = false;
  first_parameter_ = 0;
  first_parameter_done_ = false;
  private_parameters_ = false;
  intermediates_ = false;
}

// Keeps a byte of the sequence's text. Past kMaxTextLength the text is no
// longer whole; when long sequences are skipped, the sequence is overlong
// from there and is read over by the rules of a control sequence.
void EscapeTokenizer::Keep(std::uint8_t byte) {
  if (length_ < text_.size()) {
    text_[length_++] = static_cast<char>(byte);
    return;
  }
  text_whole_ = false;
  if (options_.long_sequences == Options::LongSequences::kSkip) overlong_ = true;
  if (overlong_ && state_ != State::kGround) state_ = State::kCsi;
}

void EscapeTokenizer::Parameter(std::uint8_t byte) {
  if (byte >= 0x3C) private_parameters_ = true;
  if (first_parameter_done_) return;
  if (!IsDigit(byte)) {
    first_parameter_done_ = true;
    return;
  }
  first_parameter_ =
      static_cast<std::uint16_t>(std::min<int>(first_parameter_ * 10 + (byte - '0'), EscapeToken::kParameterCap));
}

void EscapeTokenizer::Finish(State state, std::uint8_t final_byte, EscapeTokens& tokens) {
  Keep(final_byte);
  EscapeToken token;
  token.kind = overlong_ ? EscapeToken::Kind::kOverlong : SequenceKind(state);
  token.final_byte = final_byte;
  token.first_parameter = first_parameter_;
  token.private_parameters = private_parameters_;
  token.intermediates = intermediates_;
  if (text_whole_) token.text = std::string_view(text_.data(), length_);
  tokens.Add(token);
}

// True when the byte broke off a character begun and is to be read again.
bool EscapeTokenizer::StepUtf8(std::uint8_t byte, EscapeTokens& tokens) {
  switch (utf8_.Feed(byte)) {
    case kelvane::Utf8Decoder::Step::kMore:
      state_ = State::kUtf8;
      return false;
    case kelvane::Utf8Decoder::Step::kCharacter:
      state_ = State::kGround;
      tokens.Add(EscapeToken::Character(utf8_.character()));
      return false;
    case kelvane::Utf8Decoder::Step::kDropped:
      state_ = State::kGround;
      tokens.Add(TokenOf(EscapeToken::Kind::kInvalid));
      return false;
    case kelvane::Utf8Decoder::Step::kBrokenOff:
      state_ = State::kGround;
      tokens.Add(TokenOf(EscapeToken::Kind::kBrokenOff));
      return true;
  }
  return false;
}

std::optional<EscapeToken> EscapeTokenizer::Timeout() {
  if (state_ != State::kEscape) return std::nullopt;
  state_ = State::kGround;
  return TokenOf(EscapeToken::Kind::kEscape);
}

void EscapeTokenizer::Abandon() {
  state_ = State::kGround;
  utf8_.Reset();
  BeginSequence();
}

}  // namespace platform
