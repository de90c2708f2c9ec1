/*
 * Feeds bytes one at a time to a CallerKeyDecoder and compares the keys that come out. Three
 * tables of cases run through ExpectKeys, each with a fixture that fixes the charset and the page
 * keys. The tests after them drive the decoder directly: each upper-half character in turn, and
 * pauses in the input, which Timeout stands for.
 */
#include "door/session/caller_key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "door/session/key_input.h"
#include "testsupport/case_names.h"
#include "testsupport/system_cp437.h"

namespace kelvane {
namespace {

using Keys = std::vector<std::uint8_t>;

// A case with a NUL needs its length given, as in std::string("\0", 1), since a plain literal
// would end there. A hex escape takes in all hex digits that follow, so ESC before a letter A to F
// must be split into two adjacent literals.
struct Case {
  const char* name;
  std::string bytes;
  Keys keys;
};

using testsupport::PrintTo;

// A byte that yields no key adds nothing to the result. The decoder keeps what it holds, so a
// second call can go on with a sequence the first one began.
Keys Decode(CallerKeyDecoder& decoder, std::string_view bytes) {
  Keys keys;
  for (const char c : bytes) {
    if (const auto key = decoder.Feed(static_cast<std::uint8_t>(c))) keys.push_back(*key);
  }
  return keys;
}

// Each case is sent whole and followed by "k", which must come out as the
// last key: no sequence swallows the byte after it or leaves a byte typed.
void ExpectKeys(CallerKeyDecoder::Charset charset, const Case& c, std::uint8_t page_down = 0,
                std::uint8_t page_up = 0) {
  CallerKeyDecoder decoder;
  decoder.SetCharset(charset);
  decoder.SetPageKeys(page_down, page_up);
  Keys expected = c.keys;
  expected.push_back('k');
  EXPECT_EQ(Decode(decoder, c.bytes + "k"), expected);
  EXPECT_FALSE(decoder.Busy());
}

// Each table has its own fixture because googletest runs a TEST_P with the values of every
// instantiation of its suite; a shared one would read the UTF-8 cases as CP437 too.
class CallerKeyDecoderCases : public ::testing::TestWithParam<Case> {};
TEST_P(CallerKeyDecoderCases, KeysOfTheBytes) {
  ExpectKeys(CallerKeyDecoder::Charset::kCp437, GetParam());
}

class CallerKeyDecoderUtf8Cases : public ::testing::TestWithParam<Case> {};
TEST_P(CallerKeyDecoderUtf8Cases, KeysOfTheBytes) {
  ExpectKeys(CallerKeyDecoder::Charset::kUtf8, GetParam());
}

// With both page keys 0, PgUp is dropped. A byte right after ESC that starts no sequence is lost,
// but one that breaks off a begun sequence counts: ESC, Enter gives only Esc, while ESC [ 2 ; 4,
// Enter gives 13. A second ESC releases the first as a key and takes its place, so ESC ESC [ A
// gives Esc and Up.
const Case kCases[] = {
    {"letters_and_controls", "a\r\b\x7f", {'a', 13, 8, 0x7F}},
    {"high_cp437_bytes", "\x82\xC9\xFF", {0x82, 0xC9, 0xFF}},
    {"cursor_keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
    {"application_cursor_keys", "\x1bOA\x1bOB\x1bOC\x1bOD", {kKeyUp, kKeyDown, kKeyRight, kKeyLeft}},
    {"ctrl_up_is_up", "\x1b[1;5A", {kKeyUp}},
    {"shift_and_alt_arrows", "\x1b[1;2B\x1b[1;3C\x1b[1;8D", {kKeyDown, kKeyRight, kKeyLeft}},
    {"ss3_with_modifier", "\x1bO5A", {kKeyUp}},
    {"pgup_dropped", "\x1b[5~", {}},
    {"f5_dropped", "\x1b[15~", {}},
    {"ctrl_pgdn_dropped", "\x1b[6;5~", {}},
    {"cursor_position_report_dropped", "\x1b[2;40R", {}},
    {"f1_ss3_dropped", "\x1bOP", {}},
    {"linux_console_f1_to_f5_dropped", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {}},
    {"linux_console_function_key_broken_off_by_enter", "\x1b[[\r", {13}},
    {"bracket_after_parameters_ends_the_sequence", "\x1b[1[", {}},
    {"home_dropped", "\x1b[H", {}},
    {"shift_tab_dropped", "\x1b[Z", {}},
    {"device_attributes_dropped", "\x1b[?1;2c", {}},
    {"private_marker_is_no_cursor_key", "\x1b[?1A", {}},
    {"intermediate_is_no_cursor_key", "\x1b[1 A", {}},
    {"mouse_report_dropped", "\x1b[<0;10;5M", {}},
    {"long_parameters_dropped", "\x1b[" + std::string(500, '1') + ";" + std::string(500, '2') + "R", {}},
    {"esc_and_a_letter_loses_the_letter", "\x1bx", {kKeyEsc}},
    {"esc_and_enter_loses_the_enter", "\x1b\r", {kKeyEsc}},
    {"esc_esc_is_esc_and_a_new_start", "\x1b\x1b[A", {kKeyEsc, kKeyUp}},
    {"esc_esc_esc_x", "\x1b\x1b\x1bx", {kKeyEsc, kKeyEsc, kKeyEsc}},
    {"csi_broken_off_by_enter", "\x1b[2;4\r", {13}},
    {"csi_broken_off_by_esc", "\x1b[2\x1b[B", {kKeyDown}},
    {"ss3_broken_off_by_a_high_byte", "\x1bO\x82", {0x82}},
    {"nul_is_a_key", std::string("\0", 1), {0}},
};

INSTANTIATE_TEST_SUITE_P(Table, CallerKeyDecoderCases, ::testing::ValuesIn(kCases), testsupport::CaseName());

// Where PgDn and PgUp have keys to give (M and B here), the forms
// terminals send for them give those; every other sequence still gives
// nothing.
class CallerKeyDecoderPageCases : public ::testing::TestWithParam<Case> {};
TEST_P(CallerKeyDecoderPageCases, KeysOfTheBytes) {
  ExpectKeys(CallerKeyDecoder::Charset::kCp437, GetParam(), 'M', 'B');
}

// Before "~" the first number decides, read as a whole: 6;5 and 06 are PgDn, 2;6 and 56 are
// nothing, and 500 sixes must not shrink to 6. Before U the number does not repeat the key: ESC [
// 2 U gives one M.
const Case kPageCases[] = {
    {"pgdn_and_pgup", "\x1b[6~\x1b[5~", {'M', 'B'}},
    {"ansi_bbs_pgdn_and_pgup", "\x1b[U\x1b[V", {'M', 'B'}},
    {"ansi_bbs_with_a_count", "\x1b[2U", {'M'}},
    {"with_modifiers", "\x1b[6;5~\x1b[5;2~", {'M', 'B'}},
    {"leading_zero", "\x1b[06~", {'M'}},
    {"cursor_keys_as_ever", "\x1b[A\x1b[1;5B", {kKeyUp, kKeyDown}},
    {"f5_and_f6_dropped", "\x1b[15~\x1b[17~", {}},
    {"other_numbers_dropped", "\x1b[56~\x1b[65~\x1b[2;6~\x1b[~", {}},
    {"a_huge_number_dropped", "\x1b[" + std::string(500, '6') + "~", {}},
    {"private_marker_dropped", "\x1b[?6~\x1b[>U", {}},
    {"intermediate_dropped", "\x1b[6 ~", {}},
    {"ss3_u_dropped", "\x1bOU", {}},
    {"broken_off_by_enter", "\x1b[6\r", {13}},
};

INSTANTIATE_TEST_SUITE_P(Table, CallerKeyDecoderPageCases, ::testing::ValuesIn(kPageCases), testsupport::CaseName());

// From a UTF-8 terminal.
const Case kUtf8Cases[] = {
    {"ascii_as_it_is", "az\r", {'a', 'z', 13}},
    {"e_acute", "\xC3\xA9", {0x82}},
    {"c_cedilla_and_full_block", "\xC3\x87\xE2\x96\x88", {0x80, 0xDB}},
    {"no_break_space", "\xC2\xA0", {0xFF}},
    {"euro_not_in_cp437", "\xE2\x82\xAC", {}},
    {"smiley_of_a_control_code", "\xE2\x98\xBA", {}},
    {"four_byte_emoji", "\xF0\x9F\x98\x80", {}},
    {"lone_continuation_byte", "\xA9", {}},
    {"continuation_bytes_in_a_row", "\x80\xBF\xA9", {}},
    {"overlong_slash", "\xC0\xAF", {}},
    {"overlong_e_acute", "\xE0\x83\xA9", {}},
    {"overlong_four_bytes", "\xF0\x80\x81\x81", {}},
    {"surrogate", "\xED\xA0\x80", {}},
    {"past_the_last_character", "\xF4\x90\x80\x80", {}},
    {"bytes_no_character_starts_with", "\xF8\xFE\xFF", {}},
    {"broken_off_by_a_letter", "\xC3x", {'x'}},
    {"broken_off_by_a_new_character", "\xE2\x96\xC3\xA9", {0x82}},
    {"broken_off_by_an_escape_sequence", "\xC3\x1b[A", {kKeyUp}},
    {"escape_sequences_as_with_cp437", "\x1bOB\x1b[2;40R\x1b[1;5C", {kKeyDown, kKeyRight}},
    {"esc_and_a_character_loses_the_character", "\x1b\xC3\xA9", {kKeyEsc}},
    {"csi_broken_off_by_a_character", "\x1b[1\xC3\xA9", {0x82}},
};

// A character missing from CP437 gives no substitute key. A byte that cannot continue a character
// is read afresh: in E2 96 C3 A9 the C3 discards the two bytes before it and starts the character
// that gives 0x82.
INSTANTIATE_TEST_SUITE_P(Table, CallerKeyDecoderUtf8Cases, ::testing::ValuesIn(kUtf8Cases), testsupport::CaseName());

// Every character of the upper half, as the C library's converter writes it
// in UTF-8, is read back as its CP437 byte.
TEST(CallerKeyDecoder, EveryUpperHalfCharacterFromAUtf8Terminal) {
  // One decoder serves all 128 characters, so a byte left over from one would spoil the next.
  CallerKeyDecoder decoder;
  decoder.SetCharset(CallerKeyDecoder::Charset::kUtf8);
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string utf8 = testsupport::SystemCp437ToUtf8(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(Decode(decoder, utf8), Keys{static_cast<std::uint8_t>(b)}) << std::hex << b;
  }
}

TEST(CallerKeyDecoder, ALoneEscIsEscAtTheTimeout) {
  CallerKeyDecoder decoder;
  // A 27 may be the Esc key or the start of a sequence, so no key comes out until Timeout or
  // another byte decides.
  EXPECT_EQ(decoder.Feed(27), std::nullopt);
  EXPECT_TRUE(decoder.EscapeHeld());
  EXPECT_EQ(decoder.Timeout(), std::optional<std::uint8_t>(kKeyEsc));
  EXPECT_FALSE(decoder.Busy());
  EXPECT_EQ(decoder.Timeout(), std::nullopt);  // nothing held: nothing more
  // After the timeout x is a key of its own; fed straight after the ESC it would be lost.
  EXPECT_EQ(decoder.Feed('x'), std::optional<std::uint8_t>('x'));
}

TEST(CallerKeyDecoder, ABegunSequenceOutlastsTheTimeout) {
  for (const char* begun : {"\x1b[", "\x1bO", "\x1b[1;5", "\x1bO5"}) {
    CallerKeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, begun), Keys{}) << begun + 1;
    EXPECT_FALSE(decoder.EscapeHeld());
    // Timeout must neither give a key nor drop the sequence: the B below still completes ESC [ 1 ;
    // 5 as cursor down.
    EXPECT_EQ(decoder.Timeout(), std::nullopt);
    EXPECT_TRUE(decoder.Busy());
    // The parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(Decode(decoder, "Bk"), (Keys{kKeyDown, 'k'})) << begun + 1;
  }
}

}  // namespace
}  // namespace kelvane
