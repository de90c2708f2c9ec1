#include "wideview/vga_crtc.h"

namespace wideview {
namespace {

// The ninth and tenth bits of the vertical counts live in the overflow
// register: bits 0 and 5 for the total, bits 1 and 6 for the display end.
std::uint16_t TenBits(std::uint8_t low, std::uint8_t overflow, int bit8, int bit9) {
  return static_cast<std::uint16_t>(low | (((overflow >> bit8) & 1) << 8) | (((overflow >> bit9) & 1) << 9));
}

}  // namespace

void VgaCrtc::WriteData(std::uint8_t value) {
  if (index_ >= kRegisterCount) return;
  const bool protected_register = index_ <= kOverflow && (registers_[kVerticalRetraceEnd] & 0x80) != 0;
  if (protected_register) return;
  registers_[index_] = value;
}

std::uint8_t VgaCrtc::ReadData() const {
  return Register(index_);
}

std::uint16_t VgaCrtc::StartAddress() const {
  return static_cast<std::uint16_t>(registers_[kStartAddressHigh] << 8 | registers_[kStartAddressLow]);
}

std::uint16_t VgaCrtc::CursorLocation() const {
  return static_cast<std::uint16_t>(registers_[kCursorLocationHigh] << 8 | registers_[kCursorLocationLow]);
}

std::uint16_t VgaCrtc::VisibleLines() const {
  return static_cast<std::uint16_t>(TenBits(registers_[kVerticalDisplayEnd], registers_[kOverflow], 1, 6) + 1);
}

std::uint16_t VgaCrtc::TotalLines() const {
  return static_cast<std::uint16_t>(TenBits(registers_[kVerticalTotal], registers_[kOverflow], 0, 5) + 2);
}

}  // namespace wideview
