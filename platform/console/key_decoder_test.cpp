/*
 * Feeds byte strings to a KeyDecoder and compares the whole list of BIOS keys that comes out with
 * the expected one, so an extra key fails as surely as a missing one. The table in SequenceCases()
 * serves three tests, which send its entries whole, cut in two, and joined into one stream.
 * DecodeAtOnce() runs bytes through a fresh decoder without a Timeout(); the tests about held
 * bytes call Feed(), Waiting() and Timeout() themselves, in the owner's place, so no clock is
 * involved. Random and exhaustive input then checks that the decoder still reads a plain key
 * afterwards.
 */
#include "platform/console/key_decoder.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of BiosKey and not in the unnamed one below. Enter, for example, prints as {0Dh, 1Ch} in a
// failure message.
void PrintTo(const BiosKey& key, std::ostream* os) {
  char text[32];
  std::snprintf(text, sizeof text, "{%02Xh, %02Xh}", key.ch, key.scan);
  *os << text;
}

namespace {

using Keys = std::vector<BiosKey>;

constexpr BiosKey Ext(std::uint8_t scan_code) {
  return ExtendedKey(scan_code);
}
constexpr BiosKey kEsc{27, scan::kEsc};

// An empty expected list means that the bytes are taken in and give no key at all.
struct Case {
  std::string bytes;
  Keys expected;
};

// Timeout() is not called here, so bytes that end in a held ESC or half a sequence fail the
// Waiting() check. That check does not stop the test, and the keys found so far are still returned
// for comparison.
Keys DecodeAtOnce(const std::string& bytes) {
  KeyDecoder decoder;
  Keys keys;
  decoder.Feed(bytes, keys);
  EXPECT_FALSE(decoder.Waiting()) << "still waiting after " << testing::PrintToString(bytes);
  return keys;
}

// Every supported sequence, sent whole.
const std::vector<Case>& SequenceCases() {
  // An entry must give no key before its last byte, since the split test feeds each proper prefix
  // and expects the decoder to be waiting. ESC is written as a string of its own before c, C and
  // the digits because a hex escape takes in every hex digit that follows: "\x1bc" would be read
  // as the single value 0x1BC.
  static const std::vector<Case> cases = {
      // Cursor keys, normal and application mode.
      {"\x1b[A", {Ext(72)}},
      {"\x1b[B", {Ext(80)}},
      {"\x1b[C", {Ext(77)}},
      {"\x1b[D", {Ext(75)}},
      {"\x1bOA", {Ext(72)}},
      {"\x1bOB", {Ext(80)}},
      {"\x1bOC", {Ext(77)}},
      {"\x1bOD", {Ext(75)}},
      // Home and End in all their forms.
      {"\x1b[H", {Ext(71)}},
      {"\x1bOH", {Ext(71)}},
      {"\x1b[1~", {Ext(71)}},
      {"\x1b[7~", {Ext(71)}},
      {"\x1b[F", {Ext(79)}},
      {"\x1bOF", {Ext(79)}},
      {"\x1b[4~", {Ext(79)}},
      {"\x1b[8~", {Ext(79)}},
      {"\x1b[E", {Ext(76)}},
      {"\x1bOE", {Ext(76)}},
      {"\x1b[G", {Ext(76)}},
      // Editing keys.
      {"\x1b[2~", {Ext(82)}},
      {"\x1b[3~", {Ext(83)}},
      {"\x1b[5~", {Ext(73)}},
      {"\x1b[6~", {Ext(81)}},
      {"\x1b[Z", {Ext(15)}},
      // Ctrl-PgUp and Ctrl-PgDn: xterm and rxvt.
      {"\x1b[5;5~", {Ext(132)}},
      {"\x1b[6;5~", {Ext(118)}},
      {"\x1b[5^", {Ext(132)}},
      {"\x1b[6^", {Ext(118)}},
      // F1 to F10.
      {"\x1bOP", {Ext(59)}},
      {"\x1bOQ", {Ext(60)}},
      {"\x1bOR", {Ext(61)}},
      {"\x1bOS", {Ext(62)}},
      {"\x1b[11~", {Ext(59)}},
      {"\x1b[12~", {Ext(60)}},
      {"\x1b[13~", {Ext(61)}},
      {"\x1b[14~", {Ext(62)}},
      {"\x1b[[A", {Ext(59)}},
      {"\x1b[[B", {Ext(60)}},
      {"\x1b[[C", {Ext(61)}},
      {"\x1b[[D", {Ext(62)}},
      {"\x1b[[E", {Ext(63)}},
      {"\x1b[15~", {Ext(63)}},
      {"\x1b[17~", {Ext(64)}},
      {"\x1b[18~", {Ext(65)}},
      {"\x1b[19~", {Ext(66)}},
      {"\x1b[20~", {Ext(67)}},
      {"\x1b[21~", {Ext(68)}},
      // Shift-F1 and Shift-F2: xterm, older xterm, rxvt/PuTTY, Linux console.
      {"\x1b[1;2P", {Ext(84)}},
      {"\x1b[1;2Q", {Ext(85)}},
      {"\x1bO2P", {Ext(84)}},
      {"\x1bO2Q", {Ext(85)}},
      {"\x1b[23~", {Ext(84)}},
      {"\x1b[24~", {Ext(85)}},
      {"\x1b[25~", {Ext(84)}},
      {"\x1b[26~", {Ext(85)}},
      {"\x1b[28~", {Ext(86)}},
      {"\x1b[34~", {Ext(91)}},
      {"\x1b[1;2R", {Ext(86)}},
      {"\x1b[15;2~", {Ext(88)}},
      {"\x1b[21;2~", {Ext(93)}},
      // Ctrl and Alt with function keys.
      {"\x1b[1;5P", {Ext(94)}},
      {"\x1b[21;5~", {Ext(103)}},
      {"\x1b[1;3P", {Ext(104)}},
      {"\x1b[21;3~", {Ext(113)}},
      // Modified cursor and editing keys (xterm, rxvt).
      {"\x1b[1;5A", {Ext(0x8D)}},
      {"\x1b[1;5B", {Ext(0x91)}},
      {"\x1b[1;5C", {Ext(0x74)}},
      {"\x1b[1;5D", {Ext(0x73)}},
      {"\x1b[1;5H", {Ext(0x77)}},
      {"\x1b[1;5F", {Ext(0x75)}},
      {"\x1b[1;5E", {Ext(0x8F)}},
      {"\x1b[3;5~", {Ext(0x93)}},
      {"\x1b[2;5~", {Ext(0x92)}},
      {"\x1b[1;2A", {Ext(72)}},
      {"\x1b[1;3A", {Ext(0x98)}},
      {"\x1b[1;9A", {Ext(0x98)}},  // Meta counts as Alt
      {"\x1b[1;7A", {Ext(0x98)}},  // Ctrl-Alt: Alt wins, as in the BIOS
      {"\x1b[1;6A", {Ext(0x8D)}},  // Ctrl-Shift: Ctrl wins
      {"\x1b[5;3~", {Ext(0x99)}},
      {"\x1b[6;3~", {Ext(0xA1)}},
      {"\x1b[3;3~", {Ext(0xA3)}},
      {"\x1b[5$", {Ext(73)}},
      {"\x1b[7^", {Ext(0x77)}},
      {"\x1b[8^", {Ext(0x75)}},
      {"\x1b[3@", {Ext(0x93)}},
      {"\x1b[a", {Ext(72)}},
      {"\x1b[b", {Ext(80)}},
      {"\x1b[c", {Ext(77)}},
      {"\x1b[d", {Ext(75)}},
      {"\x1bOa", {Ext(0x8D)}},
      {"\x1bOb", {Ext(0x91)}},
      {"\x1bOc", {Ext(0x74)}},
      {"\x1bOd", {Ext(0x73)}},
      {"\x1bO5A", {Ext(0x8D)}},
      // The keypad in application mode.
      {"\x1bOM", {BiosKey{13, 0x1C}}},
      {"\x1bOp", {BiosKey{'0', 0x52}}},
      {"\x1bOq", {BiosKey{'1', 0x4F}}},
      {"\x1bOu", {BiosKey{'5', 0x4C}}},
      {"\x1bOy", {BiosKey{'9', 0x49}}},
      {"\x1bOk", {BiosKey{'+', 0x4E}}},
      {"\x1bOm", {BiosKey{'-', 0x4A}}},
      {"\x1bOj", {BiosKey{'*', 0x37}}},
      {"\x1bOo", {BiosKey{'/', 0x35}}},
      {"\x1bOn", {BiosKey{'.', 0x53}}},
      // Alt with a character: ESC first.
      {"\x1b"
       "c",
       {Ext(46)}},
      {"\x1b"
       "C",
       {Ext(46)}},
      {"\x1bq", {Ext(0x10)}},
      {"\x1bz", {Ext(0x2C)}},
      {"\x1bx", {Ext(0x2D)}},
      {"\x1b"
       "1",
       {Ext(0x78)}},
      {"\x1b"
       "9",
       {Ext(0x80)}},
      {"\x1b"
       "0",
       {Ext(0x81)}},
      {"\x1b-", {Ext(0x82)}},
      {"\x1b=", {Ext(0x83)}},
      {"\x1b!", {Ext(0x78)}},
      {"\x1b;", {Ext(0x27)}},
      {"\x1b/", {Ext(0x35)}},
      {"\x1b\x7f", {Ext(0x0E)}},
      {"\x1b\b", {Ext(0x0E)}},
      {"\x1b\r", {Ext(0x1C)}},
      {"\x1b\t", {Ext(0xA5)}},
  };
  return cases;
}

TEST(KeyDecoder, EverySupportedSequenceGivesItsBiosKey) {
  for (const Case& c : SequenceCases()) {
    EXPECT_EQ(DecodeAtOnce(c.bytes), c.expected) << testing::PrintToString(c.bytes);
  }
}

// How the bytes are grouped into reads must not matter; only Timeout() may end a sequence early.
TEST(KeyDecoder, SequencesSplitAcrossFeedsDecodeTheSame) {
  for (const Case& c : SequenceCases()) {
    // Starting at 1 and stopping before the size keeps both halves non-empty: the three bytes of
    // ESC [ A are split after 1 and after 2.
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder decoder;
      Keys keys;
      // The substring is gone once this call returns, so the decoder must hold the begun sequence
      // in storage of its own.
      decoder.Feed(c.bytes.substr(0, split), keys);
      EXPECT_TRUE(keys.empty());
      EXPECT_TRUE(decoder.Waiting());
      decoder.Feed(c.bytes.substr(split), keys);
      EXPECT_EQ(keys, c.expected) << testing::PrintToString(c.bytes) << " split at " << split;
    }
  }
}

// One decoder takes the whole table in a single stream, so a sequence that left state behind, or
// took a byte of its neighbour, would spoil the keys after it.
TEST(KeyDecoder, KeysInARowDecodeInOrder) {
  std::string all;
  Keys expected;
  for (const Case& c : SequenceCases()) {
    all += c.bytes;
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
  }
  EXPECT_EQ(DecodeAtOnce(all), expected);
}

TEST(KeyDecoder, OrdinaryKeysGiveTheirCharacterAndUsScanCode) {
  // The scan code names the physical key, so shifted pairs share it: 1 and ! both give 02h. Byte 0
  // is built with std::string(1, '\0') because a plain literal would end at the NUL and feed
  // nothing.
  const std::vector<Case> cases = {
      {"a", {BiosKey{'a', 0x1E}}},  {"A", {BiosKey{'A', 0x1E}}},   {"z", {BiosKey{'z', 0x2C}}},
      {"m", {BiosKey{'m', 0x32}}},  {"1", {BiosKey{'1', 0x02}}},   {"!", {BiosKey{'!', 0x02}}},
      {"0", {BiosKey{'0', 0x0B}}},  {")", {BiosKey{')', 0x0B}}},   {"=", {BiosKey{'=', 0x0D}}},
      {"+", {BiosKey{'+', 0x0D}}},  {"/", {BiosKey{'/', 0x35}}},   {"?", {BiosKey{'?', 0x35}}},
      {" ", {BiosKey{' ', 0x39}}},  {";", {BiosKey{';', 0x27}}},   {"~", {BiosKey{'~', 0x29}}},
      {"\r", {BiosKey{13, 0x1C}}},  {"\n", {BiosKey{13, 0x1C}}},   {"\b", {BiosKey{8, 0x0E}}},
      {"\x7f", {BiosKey{8, 0x0E}}}, {"\t", {BiosKey{9, 0x0F}}},    {"\x03", {BiosKey{3, 0x2E}}},
      {"\x01", {BiosKey{1, 0x1E}}}, {"\x1a", {BiosKey{26, 0x2C}}}, {std::string(1, '\0'), {BiosKey{0, 0x03}}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAtOnce(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

// The bytes C3 A9 are U+00E9 (3 * 64 + 29h), which CP437 holds at 82h. Characters that are dropped
// and malformed bytes must also leave nothing held, which DecodeAtOnce() checks.
TEST(KeyDecoder, Utf8CharactersBecomeTheirCp437Byte) {
  const std::vector<Case> cases = {
      {"\xC3\xA9", {BiosKey{0x82, 0}}},                       // é
      {"\xC3\x87", {BiosKey{0x80, 0}}},                       // Ç
      {"\xE2\x96\x88", {BiosKey{0xDB, 0}}},                   // █
      {"\xC2\xA3x", {BiosKey{0x9C, 0}, BiosKey{'x', 0x2D}}},  // £ x
      {"\xE2\x82\xAC", {}},                                   // € is not in CP437
      {"\xE2\x98\xBA", {}},                                   // ☺ would be Ctrl-A
      {"\xF0\x9F\x98\x80", {}},                               // an emoji
      {"\xC0\x80", {}},                                       // overlong
      {"\xE0\x80\xAF", {}},                                   // overlong
      {"\xED\xA0\x80", {}},                                   // a surrogate
      {"\xC3x", {BiosKey{'x', 0x2D}}},                        // broken off
      {"\xA9\xFF\xFE\x80", {}},                               // no start byte
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAtOnce(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(KeyDecoder, LoneEscIsEscOnlyAtTheTimeout) {
  KeyDecoder decoder;
  Keys keys;
  decoder.Feed(27, keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.Waiting());
  decoder.Timeout(keys);
  EXPECT_EQ(keys, (Keys{kEsc}));
  EXPECT_FALSE(decoder.Waiting());
  // A second timeout must not repeat the Esc, so an owner may call Timeout() with nothing held.
  decoder.Timeout(keys);  // nothing held: nothing more
  EXPECT_EQ(keys, (Keys{kEsc}));
}

// The second ESC settles the first without a timeout and then counts as a possible start itself.
// Keys can therefore come out while Waiting() is still true, and the [A that follows completes Up,
// not two plain characters.
TEST(KeyDecoder, EscTwiceIsEscAndAnotherEscHeld) {
  KeyDecoder decoder;
  Keys keys;
  decoder.Feed("\x1b\x1b", keys);
  EXPECT_EQ(keys, (Keys{kEsc}));
  EXPECT_TRUE(decoder.Waiting());
  decoder.Feed("[A", keys);
  EXPECT_EQ(keys, (Keys{kEsc, Ext(72)}));
}

// Here one byte can complete two keys: a space after ESC gives Esc and then the space, in the
// order they were sent. With C3 A9 the character still needs its second byte after the Esc.
TEST(KeyDecoder, EscBeforeAByteWithoutAltKeyIsEscAndThatByte) {
  const std::vector<Case> cases = {
      {"\x1b ", {kEsc, BiosKey{' ', 0x39}}},
      {"\x1b\x03", {kEsc, BiosKey{3, 0x2E}}},
      {"\x1b\xC3\xA9", {kEsc, BiosKey{0x82, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAtOnce(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(KeyDecoder, UnknownCompleteSequencesAreDropped) {
  for (const char* bytes : {"\x1b[99~", "\x1b[200~", "\x1b[1;5X", "\x1b[<0;10;5M", "\x1bOZ", "\x1b[[Z", "\x1b[I",
                            "\x1b[1;1A", "\x1b[1;99A", "\x1b[5;2;3~", "\x1b[23;2~", "\x1b[?1;2c", "\x1b[1;3E"}) {
    KeyDecoder decoder;
    Keys keys;
    // The k shows that the sequence ended exactly at its last byte: ending sooner would leak
    // characters before it, ending later would swallow it.
    decoder.Feed(std::string(bytes) + "k", keys);
    EXPECT_EQ(keys, (Keys{BiosKey{'k', 0x25}})) << testing::PrintToString(std::string(bytes));
    EXPECT_FALSE(decoder.Waiting());
  }
}

// Unlike a lone ESC, these prefixes give no Esc at the timeout, and half a UTF-8 character is
// dropped in the same way. The Down key afterwards shows that no part of the prefix is left to
// join the next sequence.
TEST(KeyDecoder, BegunSequencesAreDroppedAtTheTimeout) {
  for (const char* bytes :
       {"\x1b[", "\x1bO", "\x1b[1", "\x1b[1;", "\x1b[15;5", "\x1b[[", "\x1bO2", "\xC3", "\xE2\x96"}) {
    KeyDecoder decoder;
    Keys keys;
    decoder.Feed(bytes, keys);
    EXPECT_TRUE(keys.empty()) << testing::PrintToString(std::string(bytes));
    EXPECT_TRUE(decoder.Waiting());
    decoder.Timeout(keys);
    EXPECT_TRUE(keys.empty()) << testing::PrintToString(std::string(bytes));
    EXPECT_FALSE(decoder.Waiting());
    decoder.Feed("\x1b[B", keys);
    EXPECT_EQ(keys, (Keys{Ext(80)}));
  }
}

// For ESC [ 1 CR the begun sequence vanishes and CR gives Enter. When the foreign byte is ESC it
// starts a new sequence, and the abandoned one yields no Esc, unlike the first of two ESCs in a
// row.
TEST(KeyDecoder, ASequenceBrokenOffByAForeignByteLetsThatByteCount) {
  const std::vector<Case> cases = {
      {"\x1b[1\r", {BiosKey{13, 0x1C}}},
      {"\x1b[\x1b[A", {Ext(72)}},
      {"\x1bO\x1bOP", {Ext(59)}},
      {"\x1b[[\x7f", {BiosKey{8, 0x0E}}},
      {"\x1b[2\xC3\xA9", {BiosKey{0x82, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeAtOnce(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(KeyDecoder, OverlongSequencesAreSkippedToTheirEnd) {
  KeyDecoder decoder;
  Keys keys;
  // With [ and ~ around the digits, the text after ESC is two bytes longer than the limit, so it
  // is skipped; the a behind it must still count.
  decoder.Feed("\x1b[" + std::string(KeyDecoder::kMaxSequenceLength, '1') + "~a", keys);
  EXPECT_EQ(keys, (Keys{BiosKey{'a', 0x1E}}));
  // Endless parameters hold nothing and give way at the timeout.
  decoder.Feed("\x1b[", keys);
  for (int i = 0; i < 100000; ++i) decoder.Feed('1', keys);
  EXPECT_TRUE(decoder.Waiting());
  decoder.Timeout(keys);
  decoder.Feed("b", keys);
  EXPECT_EQ(keys, (Keys{BiosKey{'a', 0x1E}, BiosKey{'b', 0x30}}));
}

TEST(KeyDecoder, GarbageNeverHangsTheDecoder) {
  KeyDecoder decoder;
  Keys keys;
  // The fixed seed makes each run feed the same bytes, so a failure can be repeated. The unsigned
  // arithmetic below wraps modulo 2^32, which is well defined.
  std::uint32_t state = 12345;
  const int kBytes = 200000;
  for (int i = 0; i < kBytes; ++i) {
    state = state * 1103515245u + 12345u;
    // Mostly escape-sequence material, to reach every state.
    static constexpr char kMaterial[] = "\x1b\x1b[[O;0123456789~^$@ABCDPQRSabcHF\xC3\xE2\x96\x88\xF0\x80\r\x7f";
    // The upper bits are used because the low bits of such a generator repeat quickly. Subtracting
    // 1 leaves out the literal's closing NUL, and the cast brings bytes such as C3h back to 0-255
    // where char is signed.
    decoder.Feed(static_cast<std::uint8_t>(kMaterial[(state >> 16) % (sizeof kMaterial - 1)]), keys);
  }
  // A byte completes at most two keys, which gives this bound.
  EXPECT_LE(keys.size(), static_cast<std::size_t>(2 * kBytes));
  decoder.Timeout(keys);
  EXPECT_FALSE(decoder.Waiting());
  // The timeout may have turned a held ESC into Esc, so the list is emptied before the last check.
  keys.clear();
  decoder.Feed("\x1b[A", keys);
  EXPECT_EQ(keys, (Keys{Ext(72)}));
}

TEST(KeyDecoder, EveryByteAfterEveryPrefixSettles) {
  // Whatever byte follows a begun sequence, one more timeout leaves the
  // decoder ready for the next key.
  for (const char* prefix :
       {"", "\x1b", "\x1b[", "\x1b[1", "\x1b[1;", "\x1b[[", "\x1bO", "\x1bO2", "\xC3", "\xE2", "\xF0\x9F"}) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) {
      KeyDecoder decoder;
      Keys keys;
      decoder.Feed(prefix, keys);
      decoder.Feed(static_cast<std::uint8_t>(b), keys);
      decoder.Timeout(keys);
      // ASSERT stops at the first failure instead of reporting up to 11 * 256 combinations. Two
      // keys are reached by ESC ESC: one Esc from the second byte, one from the timeout.
      ASSERT_FALSE(decoder.Waiting());
      ASSERT_LE(keys.size(), 2u);
      keys.clear();
      decoder.Feed("x", keys);
      ASSERT_EQ(keys, (Keys{BiosKey{'x', 0x2D}})) << testing::PrintToString(std::string(prefix)) << " then " << b;
    }
  }
}

// A default BiosKey, with both halves 0, is the answer for no key; an empty sequence gives it too.
TEST(KeyForSequence, TakesTheSequenceWithoutItsEsc) {
  EXPECT_EQ(KeyForSequence("[A"), Ext(72));
  EXPECT_EQ(KeyForSequence("[5;5~"), Ext(132));
  EXPECT_EQ(KeyForSequence("[99~"), BiosKey{});
  EXPECT_EQ(KeyForSequence(""), BiosKey{});
}

}  // namespace
}  // namespace platform
