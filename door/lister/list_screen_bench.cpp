// DrawPage, page after page through an area of 1000 files with descriptions
// of 1 to 6 lines (about 3500 lines, 184 pages), as the caller pages with
// MORE: bytes sent and write calls per page. Every SendRemote string goes to
// the kernel in one write, so the writes per page equal the strings per page.
//
//   BM_DrawPage         over a socket to a reader that drains it
//   BM_DrawPageKeyword  the same with a search keyword, so that every row
//                       is searched and the matches are marked
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/session/program_paths.h"
#include "door/session/testing/fake_door.h"
#include "platform/link.h"
#include "testsupport/board_builder.h"
#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"

namespace kelvane {
namespace {

std::vector<testsupport::FileSpec> AreaFiles(int count) {
  std::vector<testsupport::FileSpec> files;
  for (int i = 0; i < count; ++i) {
    testsupport::FileSpec file;
    file.name = "FILE" + std::to_string(i) + ".ZIP";
    file.size = 1000 + i * 3737;
    file.download_count = static_cast<std::uint16_t>(i % 200);
    const int lines = 1 + (i * 7) % 6;
    for (int line = 0; line < lines; ++line) {
      std::string text = "Line ";
      text += std::to_string(line) + " of a description of a useful program";
      text.append(static_cast<std::size_t>((i + line) % 12), '.');
      file.description.push_back(text);
    }
    files.push_back(file);
  }
  return files;
}

struct Board {
  testsupport::ScratchDir dir{"list-screen-bench"};
  Board() {
    setenv("KELVANE_DRIVE_C", dir.path().c_str(), 1);
    testsupport::BoardBuilder board(dir.path());
    testsupport::AreaSpec area;
    area.number = 1;
    area.name = "Utilities";
    board.AddArea(area, AreaFiles(1000));
    board.Write();
  }
};

Board& TheBoard() {
  static Board board;
  return board;
}

// A door with area 1 loaded and its frame drawn.
void Prepare(testing::FakeDoor& fake, const std::string& keyword) {
  const testsupport::Bytes config = testsupport::EncodeConfig(testsupport::ConfigSpec{});
  std::memcpy(RecordBytes(fake.door.config), config.data(), kConfigRecordSize);
  fake.door.paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
  fake.StartSession(/*local=*/false);
  fake.door.current_area = 1;
  Lister(fake.door).Filters.SearchKeyword = keyword;
  LoadArea(fake.door, !keyword.empty(), false);
  DrawFrame(fake.door);
  Lister(fake.door).TopLine = 1;
}

// The next page; from the first again after the last.
void NextPage(DoorSession& door) {
  ListerState& state = Lister(door);
  if (state.TopLine > ListingOf(door).LineCount()) state.TopLine = 1;
  DrawPage(door);
}

void RunPages(benchmark::State& state, const std::string& keyword) {
  TheBoard();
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

  // Strings per page, counted on the recording line over one pass of the area.
  testing::FakeDoor counting;
  Prepare(counting, keyword);
  counting.link.ClearSent();
  int pages_counted = 0;
  do {
    DrawPage(counting.door);
    ++pages_counted;
  } while (Lister(counting.door).TopLine <= ListingOf(counting.door).LineCount());
  const double strings = static_cast<double>(counting.link.sends().size()) / pages_counted;

  auto link = platform::MakeDescriptorLink(fds[0], fds[0], {});
  testing::FakeDoor fake;
  Prepare(fake, keyword);
  fake.door.host.link = link.get();
  const platform::LinkCounters start = link->counters();
  std::uint64_t pages = 0;
  for (auto _ : state) {
    NextPage(fake.door);
    ++pages;
  }
  const platform::LinkCounters counters = link->counters();
  const double sent = static_cast<double>(counters.bytes_sent - start.bytes_sent);
  const double writes = static_cast<double>(counters.write_calls - start.write_calls);
  state.counters["bytes_per_page"] = sent / static_cast<double>(pages);
  state.counters["writes_per_page"] = writes / static_cast<double>(pages);
  state.counters["strings_per_page"] = strings;
  state.counters["pages_in_area"] = pages_counted;
  state.SetBytesProcessed(static_cast<std::int64_t>(sent));

  link.reset();
  ::shutdown(fds[0], SHUT_RDWR);
  ::close(fds[0]);
  drain.join();
  ::close(fds[1]);
}

void BM_DrawPage(benchmark::State& state) {
  RunPages(state, "");
}
BENCHMARK(BM_DrawPage);

void BM_DrawPageKeyword(benchmark::State& state) {
  RunPages(state, "USEFUL");
}
BENCHMARK(BM_DrawPageKeyword);

}  // namespace
}  // namespace kelvane
