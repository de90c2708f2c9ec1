// A full-screen redraw through the door's output primitives, as the file
// list draws a page: bytes sent and write calls per redraw. The door
// collects the redraw's strings_per_redraw SendRemote strings and hands them
// to the line at the key wait that follows, in writes_per_redraw writes.
//
// The caller's session with sysops watching the node: the same redraws,
// each shown on the local screen as a key wait shows it, without a
// watcher, with one that reads everything and with one that never reads.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

#include "door/session/key_input.h"
#include "door/session/node_watch.h"
#include "door/session/terminal_output.h"
#include "door/session/testing/drained_connection.h"
#include "door/session/testing/fake_door.h"
#include "platform/link.h"
#include "platform/testing/screen_watcher.h"
#include "testsupport/host_files.h"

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
  testing::DrainedConnection connection;
  if (!connection.ok()) {
    state.SkipWithError("socketpair failed");
    return;
  }

  // The number of SendRemote strings, counted once on the recording line.
  testing::FakeDoor counting;
  counting.StartSession(/*local=*/false);
  counting.door.collect_remote = false;
  counting.link.ClearSent();
  RedrawScreen(counting.door);
  const double strings = static_cast<double>(counting.link.sends().size());

  auto link = platform::MakeDescriptorLink(connection.door_fd(), connection.door_fd(), {});
  testing::FakeDoor fake;
  fake.StartSession(/*local=*/false);
  fake.door.host.link = link.get();
  std::uint64_t redraws = 0;
  for (auto _ : state) {
    RedrawScreen(fake.door);
    FlushRemote(fake.door);  // as the key wait after the drawing does
    ++redraws;
  }
  const platform::LinkCounters counters = link->counters();
  state.counters["bytes_per_redraw"] = static_cast<double>(counters.bytes_sent) / static_cast<double>(redraws);
  state.counters["writes_per_redraw"] = static_cast<double>(counters.write_calls) / static_cast<double>(redraws);
  state.counters["strings_per_redraw"] = strings;
  state.SetBytesProcessed(static_cast<std::int64_t>(counters.bytes_sent));
}
BENCHMARK(BM_FullScreenRedraw);

enum class Watching : std::int64_t { kNobody = 0, kReading = 1, kNeverReading = 2 };

void BM_WatchedSession(benchmark::State& state) {
  const auto watching = static_cast<Watching>(state.range(0));
  testing::DrainedConnection connection;
  if (!connection.ok()) {
    state.SkipWithError("socketpair failed");
    return;
  }
  testsupport::ScratchDir dir{"watched-session"};
  auto link = platform::MakeDescriptorLink(connection.door_fd(), connection.door_fd(), {});
  testing::FakeDoor fake;
  fake.door.paths.SessionDir = dir.path().string() + "/";
  fake.StartSession(/*local=*/false);
  fake.door.host.link = link.get();
  OpenNodeWatch(fake.door);

  const std::string socket = (dir.path() / "kelvane.sock").string();
  std::unique_ptr<platform::testing::ScreenWatcher> watcher;
  std::atomic<bool> stop{false};
  std::thread reader;
  if (watching != Watching::kNobody) {
    watcher = std::make_unique<platform::testing::ScreenWatcher>(socket, 4096);
    Present(fake.door);
  }
  if (watching == Watching::kReading) {
    reader = std::thread([&] {
      while (!stop.load()) {
        watcher->ReadAvailable();
        std::this_thread::yield();
      }
    });
  }
  for (auto _ : state) {
    RedrawScreen(fake.door);
    Present(fake.door);
  }
  state.counters["watchers"] = static_cast<double>(NodeWatcherCount(fake.door));
  stop.store(true);
  if (reader.joinable()) reader.join();
}
BENCHMARK(BM_WatchedSession)
    ->Arg(static_cast<std::int64_t>(Watching::kNobody))
    ->Arg(static_cast<std::int64_t>(Watching::kReading))
    ->Arg(static_cast<std::int64_t>(Watching::kNeverReading));

}  // namespace
}  // namespace kelvane
