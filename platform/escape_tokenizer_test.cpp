/*
 * Feeds byte strings to EscapeTokenizer and compares its tokens, rendered as text, with what is
 * expected. Tokenize passes the bytes on one at a time and Describe renders each token, so a
 * failure shows two readable lines. The table covers shapes, options and broken-off input, each
 * case with a tokenizer of its own. The tests after it cover what a byte string alone can't
 * express: timeout, abandon and a change of charset. The last one sweeps all byte values over a
 * list of prefixes.
 */
#include "platform/escape_tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "testsupport/case_names.h"

namespace platform {
namespace {

using Options = EscapeTokenizer::Options;
using testsupport::PrintTo;

// A token as a short text: chr(61), byte(82), esc, esc+78, csi([1;5A],A,1),
// linux([[A],A,0), ss3(O5A,A,5), overlong(~), broken, invalid. The
// sequences give their text, final byte and first parameter, and
// ",private" and ",inter" for their flags.
std::string Describe(const EscapeToken& token) {
  // Room for the eight hex digits of a 32-bit value and the terminator. %02X sets a least width,
  // not a greatest: 0Dh gives "0D", 1F600h gives "1F600".
  char hex[16];
  // Without a default label, a compiler that checks enum switches can warn when a Kind is added
  // and has no rendering here.
  switch (token.kind) {
    case EscapeToken::Kind::kCharacter:
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(token.character));
      return "chr(" + std::string(hex) + ")";
    case EscapeToken::Kind::kByte:
      std::snprintf(hex, sizeof hex, "%02X", token.byte);
      return "byte(" + std::string(hex) + ")";
    case EscapeToken::Kind::kEscape:
      return "esc";
    case EscapeToken::Kind::kEscapeAndByte:
      std::snprintf(hex, sizeof hex, "%02X", token.byte);
      return "esc+" + std::string(hex);
    case EscapeToken::Kind::kOverlong:
      return "overlong(" + std::string(1, static_cast<char>(token.final_byte)) + ")";
    case EscapeToken::Kind::kBrokenOff:
      return "broken";
    case EscapeToken::Kind::kInvalid:
      return "invalid";
    // These three carry text, a final byte and a parameter, so they leave the switch and share the
    // rendering below.
    case EscapeToken::Kind::kControlSequence:
    case EscapeToken::Kind::kLinuxConsole:
    case EscapeToken::Kind::kSs3:
      break;
  }
  const char* kind = token.kind == EscapeToken::Kind::kControlSequence ? "csi"
                     : token.kind == EscapeToken::Kind::kLinuxConsole  ? "linux"
                                                                       : "ss3";
  // The text is copied here, while the view is still valid. A sequence too long to be kept shows
  // as an empty first field: "csi(,~,6)".
  std::string text = std::string(kind) + "(" + std::string(token.text) + "," +
                     std::string(1, static_cast<char>(token.final_byte)) + "," + std::to_string(token.first_parameter);
  if (token.private_parameters) text += ",private";
  if (token.intermediates) text += ",inter";
  return text + ")";
}

// Each token is described before the next Feed, which may invalidate its text. What the bytes
// leave unfinished stays in the tokenizer, so a sequence may be split over two calls; the first
// then returns "" if it completed nothing.
std::string Tokenize(EscapeTokenizer& tokenizer, std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    for (const EscapeToken& token : tokenizer.Feed(static_cast<std::uint8_t>(c))) {
      if (!out.empty()) out += ' ';
      out += Describe(token);
    }
  }
  return out;
}

// Plain ranges instead of isalpha keep the locale out of it: C3h never pairs, so ESC C3h A9h must
// give "esc chr(E9)" rather than "esc+C3" and a stray byte.
bool PairsWithLetters(std::uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// The base: UTF-8, ESC paired with every byte, '$' as an intermediate, long sequences read whole.
// The other four sets each change one field, so a difference in tokens comes from that option
// alone.
constexpr Options kDefaults{};
constexpr Options kEightBit{.charset = Options::Charset::kEightBit};
constexpr Options kDollarEnds{.dollar_ends_sequence = true};
constexpr Options kSkipLong{.long_sequences = Options::LongSequences::kSkip};
constexpr Options kLettersPair{.pairs_with_escape = &PairsWithLetters};

// `bytes` is a std::string so that a case can hold a NUL; such a case must give the length, since
// a bare literal would end at the NUL.
struct Case {
  const char* name;
  Options options;
  std::string bytes;
  std::string tokens;
};

class EscapeTokenizerCases : public ::testing::TestWithParam<Case> {};

TEST_P(EscapeTokenizerCases, TokensOfTheBytes) {
  const Case& c = GetParam();
  EscapeTokenizer tokenizer(c.options);
  EXPECT_EQ(Tokenize(tokenizer, c.bytes), c.tokens);
  // A case must end with nothing held: bytes left begun at the end would give no token and
  // otherwise go unnoticed.
  EXPECT_FALSE(tokenizer.Busy());
}

// ESC [ and 14 digits and a final byte: the longest sequence whose text is
// kept (16 bytes after ESC).
const std::string kLongestKept = "\x1b[" + std::string(EscapeToken::kMaxTextLength - 2, '1') + "~";

// A control sequence begun whose kept text is full: the next byte is one
// too many.
const std::string kTextFull = "\x1b[" + std::string(EscapeToken::kMaxTextLength - 1, '1');

// The table must stay below the strings it uses, as objects built at run time are initialized in
// their order within a file. A literal is split where a hex escape meets a hex digit: "\xFFa"
// would be read as one escape.
const Case kCases[] = {
    // Characters.
    {"ascii_and_control_codes", kDefaults, std::string("a\r\0\x7f", 4), "chr(61) chr(0D) chr(00) chr(7F)"},
    {"utf8_characters", kDefaults, "\xC3\xA9\xF0\x9F\x98\x80", "chr(E9) chr(1F600)"},
    {"utf8_overlong_and_lone_continuation", kDefaults, "\xC0\xAF\xA9", "invalid invalid"},
    {"utf8_broken_off_by_a_letter", kDefaults, "\xE2\x96x", "broken chr(78)"},
    {"eight_bit_bytes_as_they_are", kEightBit,
     "\x82\xFF"
     "a",
     "byte(82) byte(FF) chr(61)"},

    // Control sequences.
    {"cursor_key", kDefaults, "\x1b[A", "csi([A,A,0)"},
    {"parameters", kDefaults, "\x1b[1;5A", "csi([1;5A,A,1)"},
    {"leading_zero", kDefaults, "\x1b[06~", "csi([06~,~,6)"},
    {"first_parameter_capped", kDefaults, "\x1b[99999~", "csi([99999~,~,1000)"},
    {"first_parameter_ends_at_a_colon", kDefaults, "\x1b[12:3~", "csi([12:3~,~,12)"},
    {"private_marker", kDefaults, "\x1b[?1;2c", "csi([?1;2c,c,0,private)"},
    {"private_marker_after_digits", kDefaults, "\x1b[1<A", "csi([1<A,A,1,private)"},
    {"intermediate", kDefaults, "\x1b[1 q", "csi([1 q,q,1,inter)"},
    {"flags_do_not_carry_over", kDefaults, "\x1b[?1 c\x1b[A", "csi([?1 c,c,0,private,inter) csi([A,A,0)"},
    {"dollar_is_an_intermediate", kDefaults, "\x1b[5$~", "csi([5$~,~,5,inter)"},
    {"dollar_ends_the_sequence", kDollarEnds, "\x1b[5$~", "csi([5$,$,5) chr(7E)"},
    {"bracket_after_parameters_is_a_final_byte", kDefaults, "\x1b[1[", "csi([1[,[,1)"},

    // The Linux console's form and SS3.
    {"linux_console", kDefaults, "\x1b[[A", "linux([[A,A,0)"},
    {"linux_console_broken_off", kDefaults, "\x1b[[\r", "broken chr(0D)"},
    {"ss3", kDefaults, "\x1bOP", "ss3(OP,P,0)"},
    {"ss3_with_a_modifier", kDefaults, "\x1bO5A", "ss3(O5A,A,5)"},
    {"ss3_broken_off_by_a_marker", kDefaults, "\x1bO<", "broken chr(3C)"},

    // ESC before a byte that begins no sequence.
    {"esc_pairs_with_every_byte", kDefaults, "\x1bx\x1b\r\x1b\xC3", "esc+78 esc+0D esc+C3"},
    {"esc_esc_is_a_lone_esc_and_a_new_start", kDefaults, "\x1b\x1b[A", "esc csi([A,A,0)"},
    {"esc_pairs_as_the_options_say", kLettersPair, "\x1bx\x1b \x1b\xC3\xA9", "esc+78 esc chr(20) esc chr(E9)"},

    // Broken off.
    {"broken_off_by_esc", kDefaults, "\x1b[2\x1b[B", "broken csi([B,B,0)"},
    {"broken_off_by_a_utf8_character", kDefaults, "\x1b[1\xC3\xA9", "broken chr(E9)"},
    {"broken_off_by_an_eight_bit_byte", kEightBit, "\x1bO\x82", "broken byte(82)"},

    // Sequences longer than their kept text.
    {"longest_kept", kSkipLong, kLongestKept, "csi([11111111111111~,~,1000)"},
    {"one_byte_longer_skipped", kSkipLong, "\x1b[" + std::string(EscapeToken::kMaxTextLength - 1, '1') + "~",
     "overlong(~)"},
    {"one_byte_longer_read", kDefaults, "\x1b[" + std::string(EscapeToken::kMaxTextLength - 1, '6') + "~",
     "csi(,~,1000)"},
    {"long_read_keeps_its_summary", kDefaults, "\x1b[6;" + std::string(500, '5') + "~", "csi(,~,6)"},
    {"long_skipped_broken_off", kSkipLong, "\x1b[" + std::string(30, '1') + "\r", "broken chr(0D)"},
    // A skipped SS3 is read by the rules of a control sequence: '<' goes on.
    {"long_ss3_skipped", kSkipLong, "\x1bO" + std::string(20, '1') + "<~", "overlong(~)"},
    {"long_ss3_read", kDefaults, "\x1bO" + std::string(20, '1') + "<~", "broken chr(3C) chr(7E)"},
};

// Each entry becomes a test of its own, so one failing case doesn't hide the others.
INSTANTIATE_TEST_SUITE_P(Table, EscapeTokenizerCases, ::testing::ValuesIn(kCases), testsupport::CaseName());

TEST(EscapeTokenizer, ALoneEscIsGivenAtTheTimeout) {
  EscapeTokenizer tokenizer;
  // 27 is 1Bh, ESC. It gives nothing yet, because the next byte decides what it begins.
  EXPECT_TRUE(tokenizer.Feed(27).empty());
  EXPECT_TRUE(tokenizer.EscapeHeld());
  const std::optional<EscapeToken> token = tokenizer.Timeout();
  ASSERT_TRUE(token.has_value());
  EXPECT_EQ(Describe(*token), "esc");
  EXPECT_FALSE(tokenizer.Busy());
  // The first Timeout used up the held ESC, so the same key isn't given twice.
  EXPECT_FALSE(tokenizer.Timeout().has_value());
}

TEST(EscapeTokenizer, ABegunSequenceOutlastsTheTimeoutUntilAbandoned) {
  EscapeTokenizer tokenizer;
  EXPECT_EQ(Tokenize(tokenizer, "\x1b[1"), "");
  // Timeout releases only a lone ESC; here '[' and '1' have followed it, so the sequence waits on
  // and the 'A' below still completes it.
  EXPECT_FALSE(tokenizer.Timeout().has_value());
  EXPECT_TRUE(tokenizer.Busy());
  EXPECT_FALSE(tokenizer.EscapeHeld());
  EXPECT_EQ(Tokenize(tokenizer, "A"), "csi([1A,A,1)");

  // The same start again, but dropped: the 'A' is now a plain character, 41h.
  EXPECT_EQ(Tokenize(tokenizer, "\x1b[1"), "");
  tokenizer.Abandon();
  EXPECT_FALSE(tokenizer.Busy());
  EXPECT_EQ(Tokenize(tokenizer, "A"), "chr(41)");

  // An abandoned UTF-8 character leaves nothing behind to continue.
  EXPECT_EQ(Tokenize(tokenizer, "\xC3"), "");
  // Without this, A9h would complete C3h to E9h; after it, A9h is a continuation byte with nothing
  // to continue.
  tokenizer.Abandon();
  EXPECT_EQ(Tokenize(tokenizer, "\xA9"), "invalid");
}

// Both calls feed the same two bytes. The charset changes while nothing is held, and the pair then
// makes one character: 03h shifted left by six, plus 29h, is E9h.
TEST(EscapeTokenizer, TheCharsetMayChangeBetweenCharacters) {
  EscapeTokenizer tokenizer(kEightBit);
  EXPECT_EQ(Tokenize(tokenizer, "\xC3\xA9"), "byte(C3) byte(A9)");
  tokenizer.SetCharset(Options::Charset::kUtf8);
  EXPECT_EQ(Tokenize(tokenizer, "\xC3\xA9"), "chr(E9)");
}

// Whatever byte follows whatever begun sequence, it gives at most two
// tokens, and a timeout and an abandon leave the tokenizer reading afresh.
TEST(EscapeTokenizer, EveryByteAfterEveryPrefixSettles) {
  // Five option sets, ten prefixes and 256 bytes make 12,800 runs. Under kEightBit the UTF-8
  // prefixes hold nothing, as each of their bytes is a token already.
  for (const Options& options : {kDefaults, kEightBit, kDollarEnds, kSkipLong, kLettersPair}) {
    for (const std::string& prefix :
         {std::string(), std::string("\x1b"), std::string("\x1b["), std::string("\x1b[1;"), std::string("\x1b[["),
          std::string("\x1bO"), std::string("\x1bO2"), std::string("\xE2"), std::string("\xF0\x9F"), kTextFull}) {
      // An int, since a std::uint8_t would wrap from 255 to 0 and the loop would never end.
      for (int b = 0; b < 256; ++b) {
        EscapeTokenizer tokenizer(options);
        Tokenize(tokenizer, prefix);
        // Two is the capacity of EscapeTokens: a broken-off token and the byte's own.
        ASSERT_LE(tokenizer.Feed(static_cast<std::uint8_t>(b)).size(), 2u);
        tokenizer.Timeout();
        tokenizer.Abandon();
        // A parameter, flag or kept byte left over from the prefix would show in this rendering.
        ASSERT_EQ(Tokenize(tokenizer, "\x1b[A"), "csi([A,A,0)");
      }
    }
  }
}

}  // namespace
}  // namespace platform
