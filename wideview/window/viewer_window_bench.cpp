// WIDEVIEW's frames in its real window at the real frame rate (70 a second):
// the CPU time of one frame, the frame loop's step, the display scan and
// showing the frame, while the picture stands still and while it scrolls.
// The reference for the still picture is the scrolling one.
//
//   BM_ViewerFrame/still      steered and at rest: the picture stands
//   BM_ViewerFrame/scrolling  the automatic scroll, 3 pixels a frame
//
// It needs a display: run it under Xvfb (xvfb-run -a build-rel/bench/...),
// or with SDL_VIDEODRIVER=offscreen for SDL's own offscreen window.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "wideview/pc.h"
#include "wideview/picture.h"
#include "wideview/steady_frame_clock.h"
#include "wideview/stored_picture.h"
#include "wideview/viewer.h"
#include "wideview/window/sdl_monitor.h"

namespace wideview {
namespace {

void BM_ViewerFrame(benchmark::State& state, bool scrolling) {
  std::string error;
  const std::optional<Picture> picture = ReadPicture(StoredPicture(), error);
  std::unique_ptr<SdlMonitor> monitor = SdlMonitor::Open({}, error);
  if (!picture || !monitor) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  GlyphTable font{};
  for (std::size_t c = 0; c < font.size(); ++c) font[c].fill(static_cast<std::uint8_t>(c * 37));
  SteadyFrameClock clock;
  Pc pc(AdapterKind::kVga, font, HostDevices{monitor.get(), &clock, monitor.get(), nullptr});
  Viewer viewer(pc, *picture);
  viewer.SetUp();
  ScrollState& scroll = viewer.State();
  scroll.UserSteered = scrolling ? 0 : 1;
  scroll.ScrollSpeed = scrolling ? 3 : 0;
  viewer.Show(scroll.ScrollPos);
  for (auto _ : state) {
    AdvanceFrame(scroll);
    viewer.Show(scroll.ScrollPos);
  }
  viewer.End();
}
BENCHMARK_CAPTURE(BM_ViewerFrame, still, false)->Iterations(280)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ViewerFrame, scrolling, true)->Iterations(280)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wideview
