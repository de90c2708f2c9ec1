/*
 * Ties the adapter's retrace to the host: each retrace shows the frame, waits for the clock, and
 * only then queues new scan codes and, while interrupts are enabled, hands them to the keyboard
 * vector.
 */
#include "wideview/pc.h"

namespace wideview {

Pc::Pc(AdapterKind kind, const GlyphTable& rom_font, HostDevices devices)
    : bios_(vga_, kind, rom_font), devices_(devices), keyboard_vector_([](std::uint8_t) {}) {
  vga_.SetRetraceHandler([this](const FrameBuffer& frame, const LatchedFrame& latched, bool changed) {
    OnRetrace(frame, latched, changed);
  });
  // The power-on self test leaves the machine in the colour text mode DOS
  // starts programs in.
  if (kind != AdapterKind::kNone) bios_.SetMode3();
}

void Pc::EnableInterrupts() {
  interrupts_enabled_ = true;
  DeliverPendingKeys();
}

void Pc::Print(std::string_view text) {
  if (devices_.console) devices_.console->Write(text);
}

void Pc::OnRetrace(const FrameBuffer& frame, const LatchedFrame& latched, bool changed) {
  if (devices_.monitor) devices_.monitor->ShowFrame(frame, changed);
  if (devices_.clock) devices_.clock->WaitForFrame(latched.refresh_hz);
  if (devices_.keyboard) {
    incoming_.clear();
    devices_.keyboard->TakeScanCodes(incoming_);
    pending_keys_.insert(pending_keys_.end(), incoming_.begin(), incoming_.end());
  }
  DeliverPendingKeys();
}

void Pc::DeliverPendingKeys() {
  // The flag is tested before each byte, so a handler that disables interrupts leaves the rest
  // queued; popping before the call keeps a nested delivery from repeating the byte.
  while (interrupts_enabled_ && !pending_keys_.empty()) {
    const std::uint8_t code = pending_keys_.front();
    pending_keys_.pop_front();
    if (keyboard_vector_) keyboard_vector_(code);
  }
}

}  // namespace wideview
