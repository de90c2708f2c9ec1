// The sysop's map of the escape tokenizer's tokens to BIOS keys, with its
// table of escape sequences.
#include "platform/console/key_decoder.h"

#include <array>
#include <optional>

#include "base/cp437.h"

namespace platform {
namespace {

constexpr BiosKey kEscKey{27, scan::kEsc};

struct SequenceKey {
  std::string_view sequence;  // without its ESC
  BiosKey key;
};

// Every unmodified sequence, with the terminals that send it. Where two
// terminals give one sequence different meanings, the key this system uses
// wins: ESC [ 23~ and 24~ are Shift-F1 and Shift-F2 on rxvt and PuTTY (and
// F11 and F12 elsewhere); ESC [ 25~ to 34~ are Shift-F1 to Shift-F8 of the
// Linux console (Shift-F3 to Shift-F10 on rxvt).
constexpr SequenceKey kSequences[] = {
    // Cursor keys: normal mode (CSI) and application mode (SS3).
    {"[A", ExtendedKey(scan::kUp)},
    {"[B", ExtendedKey(scan::kDown)},
    {"[C", ExtendedKey(scan::kRight)},
    {"[D", ExtendedKey(scan::kLeft)},
    {"OA", ExtendedKey(scan::kUp)},
    {"OB", ExtendedKey(scan::kDown)},
    {"OC", ExtendedKey(scan::kRight)},
    {"OD", ExtendedKey(scan::kLeft)},
    // Home, End and the keypad's middle key: xterm.
    {"[H", ExtendedKey(scan::kHome)},
    {"[F", ExtendedKey(scan::kEnd)},
    {"[E", ExtendedKey(scan::kCenter)},
    {"OH", ExtendedKey(scan::kHome)},
    {"OF", ExtendedKey(scan::kEnd)},
    {"OE", ExtendedKey(scan::kCenter)},
    {"[G", ExtendedKey(scan::kCenter)},  // Linux console
    // The editing keys: VT220, Linux console, PuTTY, tmux; 7~ and 8~ rxvt.
    {"[1~", ExtendedKey(scan::kHome)},
    {"[2~", ExtendedKey(scan::kIns)},
    {"[3~", ExtendedKey(scan::kDel)},
    {"[4~", ExtendedKey(scan::kEnd)},
    {"[5~", ExtendedKey(scan::kPgUp)},
    {"[6~", ExtendedKey(scan::kPgDn)},
    {"[7~", ExtendedKey(scan::kHome)},
    {"[8~", ExtendedKey(scan::kEnd)},
    {"[Z", ExtendedKey(scan::kTab)},  // Shift-Tab
    // F1 to F4: xterm (SS3), VT220 and rxvt (CSI n~); F1 to F5: Linux console.
    {"OP", ExtendedKey(scan::kF1)},
    {"OQ", ExtendedKey(scan::kF2)},
    {"OR", ExtendedKey(scan::kF3)},
    {"OS", ExtendedKey(scan::kF4)},
    {"[11~", ExtendedKey(scan::kF1)},
    {"[12~", ExtendedKey(scan::kF2)},
    {"[13~", ExtendedKey(scan::kF3)},
    {"[14~", ExtendedKey(scan::kF4)},
    {"[[A", ExtendedKey(scan::kF1)},
    {"[[B", ExtendedKey(scan::kF2)},
    {"[[C", ExtendedKey(scan::kF3)},
    {"[[D", ExtendedKey(scan::kF4)},
    {"[[E", ExtendedKey(scan::kF5)},
    // F5 to F10, the same everywhere.
    {"[15~", ExtendedKey(scan::kF5)},
    {"[17~", ExtendedKey(scan::kF6)},
    {"[18~", ExtendedKey(scan::kF7)},
    {"[19~", ExtendedKey(scan::kF8)},
    {"[20~", ExtendedKey(scan::kF9)},
    {"[21~", ExtendedKey(scan::kF10)},
    // Shift-F1 and Shift-F2 of rxvt and PuTTY.
    {"[23~", ExtendedKey(ShiftFunctionKeyScan(1))},
    {"[24~", ExtendedKey(ShiftFunctionKeyScan(2))},
    // Shift-F1 to Shift-F8 of the Linux console.
    {"[25~", ExtendedKey(ShiftFunctionKeyScan(1))},
    {"[26~", ExtendedKey(ShiftFunctionKeyScan(2))},
    {"[28~", ExtendedKey(ShiftFunctionKeyScan(3))},
    {"[29~", ExtendedKey(ShiftFunctionKeyScan(4))},
    {"[31~", ExtendedKey(ShiftFunctionKeyScan(5))},
    {"[32~", ExtendedKey(ShiftFunctionKeyScan(6))},
    {"[33~", ExtendedKey(ShiftFunctionKeyScan(7))},
    {"[34~", ExtendedKey(ShiftFunctionKeyScan(8))},
    // rxvt's shifted and controlled cursor keys.
    {"[a", ExtendedKey(scan::kUp)},
    {"[b", ExtendedKey(scan::kDown)},
    {"[c", ExtendedKey(scan::kRight)},
    {"[d", ExtendedKey(scan::kLeft)},
    {"Oa", ExtendedKey(scan::kCtrlUp)},
    {"Ob", ExtendedKey(scan::kCtrlDown)},
    {"Oc", ExtendedKey(scan::kCtrlRight)},
    {"Od", ExtendedKey(scan::kCtrlLeft)},
    // The numeric keypad in application mode.
    {"OM", BiosKey{13, scan::kEnter}},
    {"Oj", BiosKey{'*', 0x37}},
    {"Ok", BiosKey{'+', 0x4E}},
    {"Om", BiosKey{'-', 0x4A}},
    {"On", BiosKey{'.', 0x53}},
    {"Oo", BiosKey{'/', 0x35}},
    {"Op", BiosKey{'0', 0x52}},
    {"Oq", BiosKey{'1', 0x4F}},
    {"Or", BiosKey{'2', 0x50}},
    {"Os", BiosKey{'3', 0x51}},
    {"Ot", BiosKey{'4', 0x4B}},
    {"Ou", BiosKey{'5', 0x4C}},
    {"Ov", BiosKey{'6', 0x4D}},
    {"Ow", BiosKey{'7', 0x47}},
    {"Ox", BiosKey{'8', 0x48}},
    {"Oy", BiosKey{'9', 0x49}},
};

// What Shift, Ctrl and Alt make of a key, as the enhanced BIOS reports it
// (0: no such key).
struct ModifiedScans {
  std::uint8_t plain;
  std::uint8_t shift;
  std::uint8_t ctrl;
  std::uint8_t alt;
};

constexpr ModifiedScans kModifiedScans[] = {
    {scan::kUp, scan::kUp, scan::kCtrlUp, scan::kAltUp},
    {scan::kDown, scan::kDown, scan::kCtrlDown, scan::kAltDown},
    {scan::kLeft, scan::kLeft, scan::kCtrlLeft, scan::kAltLeft},
    {scan::kRight, scan::kRight, scan::kCtrlRight, scan::kAltRight},
    {scan::kHome, scan::kHome, scan::kCtrlHome, scan::kAltHome},
    {scan::kEnd, scan::kEnd, scan::kCtrlEnd, scan::kAltEnd},
    {scan::kPgUp, scan::kPgUp, scan::kCtrlPgUp, scan::kAltPgUp},
    {scan::kPgDn, scan::kPgDn, scan::kCtrlPgDn, scan::kAltPgDn},
    {scan::kIns, scan::kIns, scan::kCtrlIns, scan::kAltIns},
    {scan::kDel, scan::kDel, scan::kCtrlDel, scan::kAltDel},
    {scan::kCenter, scan::kCenter, scan::kCtrlCenter, 0},
    {FunctionKeyScan(1), ShiftFunctionKeyScan(1), CtrlFunctionKeyScan(1), AltFunctionKeyScan(1)},
    {FunctionKeyScan(2), ShiftFunctionKeyScan(2), CtrlFunctionKeyScan(2), AltFunctionKeyScan(2)},
    {FunctionKeyScan(3), ShiftFunctionKeyScan(3), CtrlFunctionKeyScan(3), AltFunctionKeyScan(3)},
    {FunctionKeyScan(4), ShiftFunctionKeyScan(4), CtrlFunctionKeyScan(4), AltFunctionKeyScan(4)},
    {FunctionKeyScan(5), ShiftFunctionKeyScan(5), CtrlFunctionKeyScan(5), AltFunctionKeyScan(5)},
    {FunctionKeyScan(6), ShiftFunctionKeyScan(6), CtrlFunctionKeyScan(6), AltFunctionKeyScan(6)},
    {FunctionKeyScan(7), ShiftFunctionKeyScan(7), CtrlFunctionKeyScan(7), AltFunctionKeyScan(7)},
    {FunctionKeyScan(8), ShiftFunctionKeyScan(8), CtrlFunctionKeyScan(8), AltFunctionKeyScan(8)},
    {FunctionKeyScan(9), ShiftFunctionKeyScan(9), CtrlFunctionKeyScan(9), AltFunctionKeyScan(9)},
    {FunctionKeyScan(10), ShiftFunctionKeyScan(10), CtrlFunctionKeyScan(10), AltFunctionKeyScan(10)},
};

// xterm's modifier parameter is 1 + the sum of these.
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;
constexpr int kMetaBit = 8;
constexpr int kMaxModifierParameter = 16;

std::optional<BiosKey> LookUp(std::string_view sequence) {
  for (const SequenceKey& entry : kSequences) {
    if (entry.sequence == sequence) return entry.key;
  }
  return std::nullopt;
}

bool IsDigits(std::string_view text) {
  if (text.empty() || text.size() > 3) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int DigitsValue(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

// The key with the modifiers held, as the BIOS reports it; Alt counts
// before Ctrl and Ctrl before Shift, as in the BIOS.
BiosKey WithModifiers(BiosKey key, int modifier_bits) {
  if (!key.Extended()) return BiosKey{};
  for (const ModifiedScans& entry : kModifiedScans) {
    if (entry.plain != key.scan) continue;
    std::uint8_t result = entry.plain;
    if (modifier_bits & (kAltBit | kMetaBit)) {
      result = entry.alt;
    } else if (modifier_bits & kCtrlBit) {
      result = entry.ctrl;
    } else if (modifier_bits & kShiftBit) {
      result = entry.shift;
    }
    return result == 0 ? BiosKey{} : ExtendedKey(result);
  }
  return BiosKey{};
}

// The modifier bits of xterm's parameter, or -1 when it is none.
int ModifierBits(std::string_view parameter) {
  if (!IsDigits(parameter)) return -1;
  const int value = DigitsValue(parameter);
  if (value < 2 || value > kMaxModifierParameter) return -1;
  return value - 1;
}

// A modified sequence taken apart: the unmodified key and the modifiers.
BiosKey ModifiedKeyForSequence(std::string_view sequence) {
  if (sequence.size() < 2) return BiosKey{};
  const char intro = sequence.front();
  const char final_byte = sequence.back();
  const std::string_view body = sequence.substr(1, sequence.size() - 2);
  std::array<char, KeyDecoder::kMaxSequenceLength + 2> base{};
  std::size_t base_length = 0;
  auto add = [&](std::string_view part) {
    for (char c : part) {
      if (base_length < base.size()) base[base_length++] = c;
    }
  };
  int bits = -1;
  bool letter_final = (final_byte >= 'A' && final_byte <= 'Z');

  if (intro == '[') {
    const std::size_t semicolon = body.find(';');
    if (semicolon != std::string_view::npos) {
      // xterm: ESC [ n ; m ~ and ESC [ 1 ; m X.
      const std::string_view first = body.substr(0, semicolon);
      bits = ModifierBits(body.substr(semicolon + 1));
      if (bits < 0) return BiosKey{};
      if (final_byte == '~' && IsDigits(first)) {
        add("[");
        add(first);
        add("~");
      } else if (letter_final && (first.empty() || first == "1")) {
        add("[");
        add(std::string_view(&final_byte, 1));
        // F1 to F4 are SS3 sequences when unmodified.
        if (!LookUp(std::string_view(base.data(), base_length))) base[0] = 'O';
      } else {
        return BiosKey{};
      }
    } else if (IsDigits(body) && (final_byte == '^' || final_byte == '$' || final_byte == '@')) {
      // rxvt: ESC [ n ^ with Ctrl, n $ with Shift, n @ with both.
      bits = final_byte == '^' ? kCtrlBit : final_byte == '$' ? kShiftBit : (kCtrlBit | kShiftBit);
      add("[");
      add(body);
      add("~");
    } else {
      return BiosKey{};
    }
  } else if (intro == 'O' && letter_final) {
    // Older xterm and konsole: ESC O m X.
    bits = ModifierBits(body);
    if (bits < 0) return BiosKey{};
    add("O");
    add(std::string_view(&final_byte, 1));
  } else {
    return BiosKey{};
  }
  const std::optional<BiosKey> plain = LookUp(std::string_view(base.data(), base_length));
  if (!plain) return BiosKey{};
  return WithModifiers(*plain, bits);
}

// ESC goes with the bytes that make an Alt key; before any other it is Esc.
bool HasAltKey(std::uint8_t byte) {
  return AltKeyForCharacter(byte).scan != 0;
}

constexpr EscapeTokenizer::Options kTokenizerOptions{
    .charset = EscapeTokenizer::Options::Charset::kUtf8,
    .pairs_with_escape = &HasAltKey,
    .dollar_ends_sequence = true,
    .long_sequences = EscapeTokenizer::Options::LongSequences::kSkip,
};

// The key of a token; scan code 0 and character 0 when it is none.
BiosKey KeyForToken(const EscapeToken& token) {
  switch (token.kind) {
    case EscapeToken::Kind::kCharacter:
      if (token.character < 0x80) return KeyForCharacter(static_cast<std::uint8_t>(token.character));
      // Only the upper half: the lower half types as plain ASCII.
      if (const std::optional<std::uint8_t> ch = kelvane::UnicodeToCp437(token.character); ch && *ch >= 0x80) {
        return BiosKey{*ch, 0};
      }
      return BiosKey{};
    case EscapeToken::Kind::kEscape:
      return kEscKey;
    case EscapeToken::Kind::kEscapeAndByte:
      return AltKeyForCharacter(token.byte);
    case EscapeToken::Kind::kControlSequence:
    case EscapeToken::Kind::kLinuxConsole:
    case EscapeToken::Kind::kSs3:
      return KeyForSequence(token.text);
    case EscapeToken::Kind::kByte:
    case EscapeToken::Kind::kOverlong:
    case EscapeToken::Kind::kBrokenOff:
    case EscapeToken::Kind::kInvalid:
      return BiosKey{};
  }
  return BiosKey{};
}

void AddKey(const EscapeToken& token, std::vector<BiosKey>& keys) {
  const BiosKey key = KeyForToken(token);
  if (key.ch != 0 || key.scan != 0) keys.push_back(key);
}

}  // namespace

BiosKey KeyForSequence(std::string_view sequence) {
  if (const std::optional<BiosKey> key = LookUp(sequence)) return *key;
  return ModifiedKeyForSequence(sequence);
}

KeyDecoder::KeyDecoder() : tokenizer_(kTokenizerOptions) {}

void KeyDecoder::Feed(std::string_view bytes, std::vector<BiosKey>& keys) {
  for (char c : bytes) Feed(static_cast<std::uint8_t>(c), keys);
}

void KeyDecoder::Feed(std::uint8_t byte, std::vector<BiosKey>& keys) {
  for (const EscapeToken& token : tokenizer_.Feed(byte)) AddKey(token, keys);
}

void KeyDecoder::Timeout(std::vector<BiosKey>& keys) {
  if (const std::optional<EscapeToken> token = tokenizer_.Timeout()) AddKey(*token, keys);
  tokenizer_.Abandon();
}

}  // namespace platform
