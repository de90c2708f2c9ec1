// The US keyboard's scan codes of the characters, and of the Alt keys.
#include "platform/bios_keys.h"

#include <array>

namespace platform {
namespace {

// Scan code of the key that types each ASCII character (shifted or not).
constexpr std::array<std::uint8_t, 128> MakeCharacterScans() {
  std::array<std::uint8_t, 128> scans{};
  constexpr std::uint8_t kLetterScans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                             0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                             0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) {
    scans['a' + i] = kLetterScans[i];
    scans['A' + i] = kLetterScans[i];
    scans[1 + i] = kLetterScans[i];  // Ctrl-A to Ctrl-Z
  }
  // The digit row: 1 to 9 and 0, then - and =, with their shifted signs.
  constexpr char kDigitRow[] = "1234567890-=";
  constexpr char kDigitRowShifted[] = "!@#$%^&*()_+";
  for (int i = 0; i < 12; ++i) {
    scans[static_cast<unsigned char>(kDigitRow[i])] = static_cast<std::uint8_t>(0x02 + i);
    scans[static_cast<unsigned char>(kDigitRowShifted[i])] = static_cast<std::uint8_t>(0x02 + i);
  }
  struct Punctuation {
    char plain;
    char shifted;
    std::uint8_t scan;
  };
  constexpr Punctuation kPunctuation[] = {{'[', '{', 0x1A},  {']', '}', 0x1B}, {';', ':', 0x27},
                                          {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B},
                                          {',', '<', 0x33},  {'.', '>', 0x34}, {'/', '?', 0x35}};
  for (const Punctuation& p : kPunctuation) {
    scans[static_cast<unsigned char>(p.plain)] = p.scan;
    scans[static_cast<unsigned char>(p.shifted)] = p.scan;
  }
  scans[' '] = scan::kSpace;
  scans[0] = scan::kCtrl2;
  scans[8] = scan::kBackspace;
  scans[9] = scan::kTab;
  scans[10] = scan::kEnter;
  scans[13] = scan::kEnter;
  scans[27] = scan::kEsc;
  scans[28] = 0x2B;  // Ctrl-backslash
  scans[29] = 0x1B;  // Ctrl-]
  scans[30] = 0x07;  // Ctrl-6
  scans[31] = 0x0C;  // Ctrl-minus
  scans[127] = scan::kBackspace;
  return scans;
}

constexpr std::array<std::uint8_t, 128> kCharacterScans = MakeCharacterScans();

}  // namespace

BiosKey KeyForCharacter(std::uint8_t ch) {
  if (ch >= 0x80) return BiosKey{ch, 0};
  switch (ch) {
    case 10:
    case 13:
      return BiosKey{13, scan::kEnter};
    case 127:
      return BiosKey{8, scan::kBackspace};
    default:
      return BiosKey{ch, kCharacterScans[ch]};
  }
}

BiosKey AltKeyForCharacter(std::uint8_t ch) {
  switch (ch) {
    case 8:
    case 127:
      return ExtendedKey(scan::kAltBackspace);
    case 9:
      return ExtendedKey(scan::kAltTab);
    case 13:
      return ExtendedKey(scan::kAltEnter);
    default:
      break;
  }
  if (ch <= ' ' || ch >= 127) return BiosKey{};
  const std::uint8_t key_scan = kCharacterScans[ch];
  // Alt with the digit row has codes of its own, 78h to 83h.
  if (key_scan >= 0x02 && key_scan <= 0x0D) return ExtendedKey(static_cast<std::uint8_t>(key_scan + 0x76));
  return ExtendedKey(key_scan);
}

}  // namespace platform
