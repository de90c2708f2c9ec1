// The emulated PC the viewer runs on: the display adapter with its BIOS, the
// keyboard interrupt with its vector and the interrupt flag, and the DOS text
// output.
//
// Keyboard bytes arrive from the host once per frame, at the vertical
// retrace. Each byte raises the keyboard interrupt, which calls the handler
// in the keyboard vector; while interrupts are disabled the bytes wait and
// are delivered when they are enabled again, as a pending interrupt would be.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include "wideview/host_devices.h"
#include "wideview/text_memory.h"
#include "wideview/vga_adapter.h"
#include "wideview/video_bios.h"

namespace wideview {

struct HostDevices {
  Monitor* monitor = nullptr;  // none when there is no adapter
  FrameClock* clock = nullptr;
  ScanCodeSource* keyboard = nullptr;
  Console* console = nullptr;
};

class Pc {
 public:
  using KeyboardVector = std::function<void(std::uint8_t scan_code)>;

  // A machine just after start-up, in text mode 3 unless there is no adapter.
  Pc(AdapterKind kind, const GlyphTable& rom_font, HostDevices devices);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  VideoBios& Bios() { return bios_; }
  VgaAdapter& Vga() { return vga_; }

  void Out(std::uint16_t port, std::uint8_t value) { vga_.Out(port, value); }
  std::uint8_t In(std::uint16_t port) { return vga_.In(port); }

  // DOS services 35h and 25h for interrupt 09h. The vector a program finds
  // at start drops every byte: nothing here reads a keyboard buffer.
  KeyboardVector GetKeyboardVector() const { return keyboard_vector_; }
  void SetKeyboardVector(KeyboardVector vector) { keyboard_vector_ = std::move(vector); }

  void DisableInterrupts() { interrupts_enabled_ = false; }
  void EnableInterrupts();

  // DOS service 09h: the text goes to the console as it stands.
  void Print(std::string_view text);

 private:
  void OnRetrace(const FrameBuffer& frame, const LatchedFrame& latched, bool changed);
  void DeliverPendingKeys();

  VgaAdapter vga_;
  VideoBios bios_;
  HostDevices devices_;
  KeyboardVector keyboard_vector_;
  bool interrupts_enabled_ = true;
  std::deque<std::uint8_t> pending_keys_;
  std::vector<std::uint8_t> incoming_;
};

}  // namespace wideview
