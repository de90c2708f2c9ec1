// Keys as the PC BIOS keyboard service reports them: a character byte and a
// scan code byte.
//
// An ordinary key gives its character and the scan code of the key on a US
// keyboard (Enter 13/1Ch, Esc 27/01h, Backspace 8/0Eh, 'a' 61h/1Eh). An
// extended key (arrows, function keys, Alt combinations) gives character 0
// and a scan code from the table below; a program that reads the keyboard a
// byte at a time sees the 0 first and the scan code on the next read.
#pragma once

#include <cstdint>

namespace platform {

struct BiosKey {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  bool operator==(const BiosKey&) const = default;
  // True for the keys that a byte-wise reader sees as 0 and a scan code.
  bool Extended() const { return ch == 0; }
};

// Scan codes of the US keyboard, with the codes the enhanced BIOS gives for
// shifted, controlled and Alt keys.
namespace scan {
inline constexpr std::uint8_t kEsc = 0x01;
inline constexpr std::uint8_t kCtrl2 = 0x03;  // Ctrl-2 / Ctrl-@: character 0
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;  // also Shift-Tab, with character 0
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kSpace = 0x39;

inline constexpr std::uint8_t kAltQ = 0x10;
inline constexpr std::uint8_t kAltW = 0x11;
inline constexpr std::uint8_t kAltE = 0x12;
inline constexpr std::uint8_t kAltR = 0x13;
inline constexpr std::uint8_t kAltT = 0x14;
inline constexpr std::uint8_t kAltY = 0x15;
inline constexpr std::uint8_t kAltU = 0x16;
inline constexpr std::uint8_t kAltI = 0x17;
inline constexpr std::uint8_t kAltO = 0x18;
inline constexpr std::uint8_t kAltP = 0x19;
inline constexpr std::uint8_t kAltA = 0x1E;
inline constexpr std::uint8_t kAltS = 0x1F;
inline constexpr std::uint8_t kAltD = 0x20;
inline constexpr std::uint8_t kAltF = 0x21;
inline constexpr std::uint8_t kAltG = 0x22;
inline constexpr std::uint8_t kAltH = 0x23;
inline constexpr std::uint8_t kAltJ = 0x24;
inline constexpr std::uint8_t kAltK = 0x25;
inline constexpr std::uint8_t kAltL = 0x26;
inline constexpr std::uint8_t kAltZ = 0x2C;
inline constexpr std::uint8_t kAltX = 0x2D;
inline constexpr std::uint8_t kAltC = 0x2E;
inline constexpr std::uint8_t kAltV = 0x2F;
inline constexpr std::uint8_t kAltB = 0x30;
inline constexpr std::uint8_t kAltN = 0x31;
inline constexpr std::uint8_t kAltM = 0x32;
inline constexpr std::uint8_t kAltBackspace = 0x0E;
inline constexpr std::uint8_t kAltEnter = 0x1C;

inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF8 = 0x42;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPgUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kCenter = 0x4C;  // keypad 5 without Num Lock
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPgDn = 0x51;
inline constexpr std::uint8_t kIns = 0x52;
inline constexpr std::uint8_t kDel = 0x53;

inline constexpr std::uint8_t kShiftF1 = 0x54;  // Shift-F1 to Shift-F10: 54h to 5Dh
inline constexpr std::uint8_t kShiftF2 = 0x55;
inline constexpr std::uint8_t kCtrlF1 = 0x5E;  // Ctrl-F1 to Ctrl-F10: 5Eh to 67h
inline constexpr std::uint8_t kAltF1 = 0x68;   // Alt-F1 to Alt-F10: 68h to 71h

inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPgDn = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kAlt1 = 0x78;  // Alt-1 to Alt-9: 78h to 80h
inline constexpr std::uint8_t kAlt0 = 0x81;
inline constexpr std::uint8_t kAltMinus = 0x82;
inline constexpr std::uint8_t kAltEquals = 0x83;
inline constexpr std::uint8_t kCtrlPgUp = 0x84;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
inline constexpr std::uint8_t kCtrlUp = 0x8D;
inline constexpr std::uint8_t kCtrlCenter = 0x8F;
inline constexpr std::uint8_t kCtrlDown = 0x91;
inline constexpr std::uint8_t kCtrlIns = 0x92;
inline constexpr std::uint8_t kCtrlDel = 0x93;
inline constexpr std::uint8_t kAltHome = 0x97;
inline constexpr std::uint8_t kAltUp = 0x98;
inline constexpr std::uint8_t kAltPgUp = 0x99;
inline constexpr std::uint8_t kAltLeft = 0x9B;
inline constexpr std::uint8_t kAltRight = 0x9D;
inline constexpr std::uint8_t kAltEnd = 0x9F;
inline constexpr std::uint8_t kAltDown = 0xA0;
inline constexpr std::uint8_t kAltPgDn = 0xA1;
inline constexpr std::uint8_t kAltIns = 0xA2;
inline constexpr std::uint8_t kAltDel = 0xA3;
inline constexpr std::uint8_t kAltTab = 0xA5;
}  // namespace scan

// Function key n (1 to 10) with its modifier.
constexpr std::uint8_t FunctionKeyScan(int n) {
  return static_cast<std::uint8_t>(scan::kF1 + n - 1);
}
constexpr std::uint8_t ShiftFunctionKeyScan(int n) {
  return static_cast<std::uint8_t>(scan::kShiftF1 + n - 1);
}
constexpr std::uint8_t CtrlFunctionKeyScan(int n) {
  return static_cast<std::uint8_t>(scan::kCtrlF1 + n - 1);
}
constexpr std::uint8_t AltFunctionKeyScan(int n) {
  return static_cast<std::uint8_t>(scan::kAltF1 + n - 1);
}

// The key that types character ch on a US keyboard: control codes as their
// Ctrl-letter (8 and 127 as Backspace, 9 Tab, 10 and 13 Enter, 27 Esc),
// characters 80h and above with scan code 0, as typed on the keypad.
BiosKey KeyForCharacter(std::uint8_t ch);

// The extended key of Alt held with the key that types ch (letters, digits,
// punctuation, Backspace, Tab, Enter); scan code 0 when Alt gives no key.
BiosKey AltKeyForCharacter(std::uint8_t ch);

// An extended key: character 0 and the scan code.
constexpr BiosKey ExtendedKey(std::uint8_t scan_code) {
  return BiosKey{0, scan_code};
}

}  // namespace platform
