// WIDEVIEW: shows the stored 400-column picture in a window at VGA text
// resolution and scrolls it pixel by pixel; Esc ends it with the credits.
// Without a display it prints why and the credits and ends.
//
// It takes no parameters. The environment variable WIDEVIEW_FONT may name the
// 8x16 console font to draw with (see psf_font.h for the default).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "wideview/pc.h"
#include "wideview/picture.h"
#include "wideview/psf_font.h"
#include "wideview/steady_frame_clock.h"
#include "wideview/stored_picture.h"
#include "wideview/viewer.h"
#include "wideview/window/sdl_monitor.h"

namespace {

class StandardOutput : public wideview::Console {
 public:
  void Write(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }
};

}  // namespace

int main() {
  std::string error;
  const std::optional<wideview::Picture> picture = wideview::ReadPicture(wideview::StoredPicture(), error);
  if (!picture) {
    std::fprintf(stderr, "wideview: the stored picture is damaged: %s\n", error.c_str());
    return 1;
  }

  // Where no window can be opened, the machine has no colour adapter.
  std::string no_window;
  std::unique_ptr<wideview::SdlMonitor> monitor = wideview::SdlMonitor::Open({}, no_window);
  if (!monitor) std::fprintf(stderr, "wideview: no display: %s\n", no_window.c_str());

  wideview::GlyphTable font{};
  if (monitor) {
    const std::string path = wideview::ConsoleFontPath(std::getenv(wideview::kFontVariable));
    std::optional<wideview::GlyphTable> loaded = wideview::LoadConsoleFont(path, error);
    if (!loaded) {
      monitor.reset();
      std::fprintf(stderr,
                   "wideview: %s\n"
                   "Install Debian's console-data package, or set %s to an 8x16 PSF console font.\n",
                   error.c_str(), wideview::kFontVariable);
      return 1;
    }
    font = *loaded;
  }

  StandardOutput console;
  wideview::SteadyFrameClock clock;
  const wideview::AdapterKind adapter = monitor ? wideview::AdapterKind::kVga : wideview::AdapterKind::kNone;
  wideview::Pc pc(adapter, font, wideview::HostDevices{monitor.get(), &clock, monitor.get(), &console});
  return wideview::RunWideView(pc, *picture);
}
