// A full-screen redraw through the door's output primitives, as the file
// list draws a page: bytes sent and write calls per redraw. Every
// SendRemote string goes to the kernel in one write, so the writes per
// redraw equal the strings per redraw.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "door/session/terminal_output.h"
#include "door/session/testing/fake_door.h"
#include "platform/link.h"

namespace kelvane {
namespace {

// Frame bars on rows 1, 2 and 24, and 19 list rows of name, size, counter
// and description in their colours.
void RedrawScreen(DoorSession& door) {
  ClearScreen(door);
  for (const std::uint8_t row : {1, 2, 24}) {
    SetColor(door, 9, 1);
    WriteAt(door, 1, row, "\xDE");
    SetColor(door, 7, 1);
    WriteText(door, std::string(78, ' '));
    SetColor(door, 9, 1);
    WriteText(door, "\xDD");
  }
  for (std::uint8_t row = 4; row < 23; ++row) {
    SetColor(door, 7, 0);
    WriteAt(door, 1, row, "!  FILE" + std::to_string(row) + ".ZIP");
    SetColor(door, 8, 0);
    WriteAt(door, 16, row, "  123456");
    SetColor(door, 11, 0);
    WriteText(door, " [12]");
    SetColor(door, 7, 0);
    WriteText(door, " A description of the file that fills the rest of the row");
  }
}

void BM_FullScreenRedraw(benchmark::State& state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    state.SkipWithError("socketpair failed");
    return;
  }
  std::thread drain([&] {
    char buffer[65536];
    while (::read(fds[1], buffer, sizeof buffer) > 0) {
    }
  });

  // The number of SendRemote strings, counted once on the recording line.
  testing::FakeDoor counting;
  counting.StartSession(/*local=*/false);
  counting.link.ClearSent();
  RedrawScreen(counting.door);
  const double strings = static_cast<double>(counting.link.sends().size());

  auto link = platform::MakeDescriptorLink(fds[0], fds[0], {});
  testing::FakeDoor fake;
  fake.StartSession(/*local=*/false);
  fake.door.host.link = link.get();
  std::uint64_t redraws = 0;
  for (auto _ : state) {
    RedrawScreen(fake.door);
    ++redraws;
  }
  const platform::LinkCounters counters = link->counters();
  state.counters["bytes_per_redraw"] = static_cast<double>(counters.bytes_sent) / static_cast<double>(redraws);
  state.counters["writes_per_redraw"] = static_cast<double>(counters.write_calls) / static_cast<double>(redraws);
  state.counters["strings_per_redraw"] = strings;
  state.SetBytesProcessed(static_cast<std::int64_t>(counters.bytes_sent));

  link.reset();
  ::shutdown(fds[0], SHUT_RDWR);
  ::close(fds[0]);
  drain.join();
  ::close(fds[1]);
}
BENCHMARK(BM_FullScreenRedraw);

}  // namespace
}  // namespace kelvane
