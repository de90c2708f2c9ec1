// The display scan draws a whole 640×400 frame at every retrace; at 70 frames
// a second it has 14 ms per frame, shared with showing it.
#include <benchmark/benchmark.h>

#include "wideview/vga_render.h"

namespace wideview {
namespace {

void BM_RenderEightDotFrame(benchmark::State& state) {
  TextMemory memory{};
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 37);
  GlyphTable glyphs{};
  for (std::size_t c = 0; c < glyphs.size(); ++c) glyphs[c].fill(static_cast<std::uint8_t>(c));
  LatchedFrame latched;
  latched.dots_per_character = 8;
  latched.row_pitch = 400;
  latched.panning_shift = 5;
  latched.start_address = 123;
  FrameBuffer frame;
  for (auto _ : state) {
    RenderFrame(latched, memory, glyphs, frame);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}
BENCHMARK(BM_RenderEightDotFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wideview
