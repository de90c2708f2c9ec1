// Development tool: a screenshot of the viewer without a display.
//   wideview_snapshot OUTPUT.png [SCROLL_POS]
// Sets the viewer up on SDL's offscreen video driver, shows the picture at
// the scroll position (0 when not given), and writes what the window shows
// to OUTPUT.png. Uses the same font as the viewer (WIDEVIEW_FONT or the
// default).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "wideview/frame_loop.h"
#include "wideview/pc.h"
#include "wideview/png_file.h"
#include "wideview/psf_font.h"
#include "wideview/stored_picture.h"
#include "wideview/viewer.h"
#include "wideview/window/sdl_monitor.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: wideview_snapshot OUTPUT.png [SCROLL_POS]\n");
    return 2;
  }
  const std::string output = argv[1];
  std::string error;
  const std::optional<wideview::Picture> picture = wideview::ReadPicture(wideview::StoredPicture(), error);
  if (!picture) {
    std::fprintf(stderr, "wideview_snapshot: %s\n", error.c_str());
    return 1;
  }
  const long position = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
  const long max_scroll = wideview::MaxScrollFor(picture->PictureWidth);
  if (position < 0 || position > max_scroll) {
    std::fprintf(stderr, "wideview_snapshot: the scroll position runs from 0 to %ld\n", max_scroll);
    return 2;
  }

  const std::optional<wideview::GlyphTable> font =
      wideview::LoadConsoleFont(wideview::ConsoleFontPath(std::getenv(wideview::kFontVariable)), error);
  if (!font) {
    std::fprintf(stderr, "wideview_snapshot: %s\n", error.c_str());
    return 1;
  }

  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::unique_ptr<wideview::SdlMonitor> monitor = wideview::SdlMonitor::Open({.scale = 1}, error);
  if (!monitor) {
    std::fprintf(stderr, "wideview_snapshot: no offscreen window: %s\n", error.c_str());
    return 1;
  }
  wideview::Pc pc(wideview::AdapterKind::kVga, *font, wideview::HostDevices{monitor.get(), nullptr, nullptr, nullptr});
  wideview::Viewer viewer(pc, *picture);
  viewer.SetUp();
  viewer.Show(static_cast<std::int16_t>(position));
  const wideview::FrameBuffer shot = monitor->Capture();
  viewer.End();

  if (shot.pixels.empty()) {
    std::fprintf(stderr, "wideview_snapshot: the window could not be read back\n");
    return 1;
  }
  if (!wideview::WritePng(shot, output, error)) {
    std::fprintf(stderr, "wideview_snapshot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
