// The chat key's repaint: a whole screen of rows 1 to 24 painted back on
// both sides after the chat program, with a colour change every few cells.
#include <benchmark/benchmark.h>

#include "door/lister/chatter.h"
#include "door/session/testing/fake_door.h"

namespace {

void BM_RepaintScreen(benchmark::State& state) {
  kelvane::testing::FakeDoor fake({"/M1"});
  fake.StartSession(/*local=*/false);
  platform::ScreenImage image{};
  for (std::size_t cell = 0; cell < platform::kScreenCells; ++cell) {
    image[cell * 2] = static_cast<std::uint8_t>('a' + cell % 26);
    image[cell * 2 + 1] = static_cast<std::uint8_t>(cell / 8 % 2 == 0 ? 0x07 : 0x1E);
  }
  for (auto _ : state) {
    kelvane::RepaintScreen(fake.door, image);
    fake.link.ClearSent();
  }
}
BENCHMARK(BM_RepaintScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
