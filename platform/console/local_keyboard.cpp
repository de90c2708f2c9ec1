// The BIOS-style reading shared by every local keyboard.
#include "platform/console/local_keyboard.h"

namespace platform {
namespace {
constexpr BiosKey kEscKey{27, scan::kEsc};
}  // namespace

bool LocalKeyboard::KeyWaiting() {
  return pending_scan_.has_value() || KeyReady();
}

std::uint8_t LocalKeyboard::ReadKey() {
  if (pending_scan_) {
    const std::uint8_t scan_code = *pending_scan_;
    pending_scan_.reset();
    return scan_code;
  }
  const BiosKey key = NextKey();
  // Up (0, 72) returns 0 now and keeps 72 for the next call, which then returns without asking
  // NextKey().
  if (key.Extended()) pending_scan_ = key.scan;
  return key.ch;
}

BiosKey LocalKeyboard::ReadBiosKey() {
  if (pending_scan_) {
    // Only the scan code was kept. The character half can be rebuilt as 0 because ReadKey() stores
    // a scan code for extended keys alone.
    const BiosKey key = ExtendedKey(*pending_scan_);
    pending_scan_.reset();
    return key;
  }
  return NextKey();
}

BiosKey NoKeyboard::NextKey() {
  return kEscKey;
}

void QueuedKeyboard::Type(std::string_view text) {
  // The cast keeps bytes from 80h up from turning negative where char is signed.
  for (char c : text) keys_.push_back(KeyForCharacter(static_cast<std::uint8_t>(c)));
}

BiosKey QueuedKeyboard::NextKey() {
  if (keys_.empty()) return kEscKey;
  const BiosKey key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace platform
