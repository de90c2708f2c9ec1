// The viewer's window on the host: an SDL window that shows each frame of the
// emulated display and gives the keyboard's scan codes back.
//
// The frame is shown at its own resolution (640×400 or 720×400 in text mode),
// scaled by whole steps to suit the desktop, and kept in proportion when the
// window is resized. SDL stays inside this file and its implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wideview/host_devices.h"
#include "wideview/vga_render.h"

namespace wideview {

// The SDL video drivers to ask for: the one named by SDL_VIDEODRIVER when it
// is set, else only the drivers that show a picture to a person (X11 when
// DISPLAY is set, Wayland when WAYLAND_DISPLAY is set, and the console's
// KMS), so that a machine without a display is found out as one instead of
// getting an invisible window.
std::string ChooseVideoDrivers(const char* sdl_videodriver, const char* display, const char* wayland_display);

struct WindowOptions {
  int scale = 0;  // pixels per frame pixel; 0 takes the largest that fits the desktop
};

class SdlMonitor : public Monitor, public ScanCodeSource {
 public:
  // A window, or null with SDL's reason in `error` where none can be opened.
  static std::unique_ptr<SdlMonitor> Open(const WindowOptions& options, std::string& error);
  ~SdlMonitor() override;
  SdlMonitor(const SdlMonitor&) = delete;
  SdlMonitor& operator=(const SdlMonitor&) = delete;

  // Shows the frame; the window appears with the first one. A frame that
  // has not changed costs nothing: the window keeps the last one, and draws
  // it again when the desktop asks (uncovered, resized).
  void ShowFrame(const FrameBuffer& frame, bool changed) override;
  // The window's key events since the last call, as XT scan codes. Closing
  // the window counts as Esc.
  void TakeScanCodes(std::vector<std::uint8_t>& codes) override;
  // What the window shows, read back from the renderer at its output size.
  FrameBuffer Capture();

 private:
  struct Window;
  explicit SdlMonitor(std::unique_ptr<Window> window);
  std::unique_ptr<Window> window_;
};

}  // namespace wideview
