// DrawPage, page after page through an area of 1000 files with descriptions
// of 1 to 6 lines (about 3500 lines, 184 pages), as the caller pages with
// MORE: bytes sent and write calls per page. The door collects what a page
// sends (strings_per_page SendRemote strings) and hands it to the line at
// the key wait that follows, in writes_per_page writes.
//
//   BM_DrawPage           over a socket to a reader that drains it
//   BM_DrawPageKeyword    the same with a search keyword, so that every row
//                         is searched and the matches are marked
//   BM_RedrawListScreen   the whole list screen drawn again (frame, bars,
//                         status and page), as after the tag list or help,
//                         over an area of CP437 art and accented text
// Each with utf8:0 and utf8:1, without and with the UTF8 switch (the upper
// half of CP437, the bars' blocks and shades, sent as UTF-8).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/session/program_paths.h"
#include "door/session/terminal_output.h"
#include "door/session/testing/drained_connection.h"
#include "door/session/testing/fake_door.h"
#include "platform/drive_map.h"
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

// Files whose descriptions are CP437 art and accented text: each line
// holds about 20 characters of the upper half.
std::vector<testsupport::FileSpec> ArtFiles(int count) {
  std::vector<testsupport::FileSpec> files;
  for (int i = 0; i < count; ++i) {
    testsupport::FileSpec file;
    file.name = "ART" + std::to_string(i) + ".ZIP";
    file.size = 2000 + i * 911;
    file.description = {"\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB Caf\x82 cr\x8Ame \xB0\xB1\xB2\xDB\xDB\xB2\xB1\xB0",
                        "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC Stra\xE1"
                        "e \x9C 20\xF8 \xAB\xAC \x84\x94\x81"};
    files.push_back(file);
  }
  return files;
}

struct Board {
  testsupport::ScratchDir dir{"list-screen-bench"};
  Board() {
    platform::UseDrives(platform::DriveMap().Map('C', dir.path().string()));
    testsupport::BoardBuilder board(dir.path());
    testsupport::AreaSpec area;
    area.number = 1;
    area.name = "Utilities";
    board.AddArea(area, AreaFiles(1000));
    testsupport::AreaSpec art;
    art.number = 2;
    art.name = "Art";
    board.AddArea(art, ArtFiles(100));
    board.Write();
  }
};

Board& TheBoard() {
  static Board board;
  return board;
}

// A door with an area loaded and its frame drawn.
void Prepare(testing::FakeDoor& fake, const std::string& keyword, bool utf8, std::uint16_t area = 1) {
  const testsupport::Bytes config = testsupport::EncodeConfig(testsupport::ConfigSpec{});
  std::memcpy(RecordBytes(fake.door.config), config.data(), kConfigRecordSize);
  fake.door.paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
  fake.StartSession(/*local=*/false);
  fake.door.switches.utf8 = utf8;
  fake.door.current_area = area;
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

// Runs `draw` once per iteration on the prepared door, with a drained socket
// for its line, and reports the bytes and writes per call ("per page" or
// "per screen").
template <typename Draw>
void MeasureOverSocket(benchmark::State& state, testing::FakeDoor& fake, const std::string& per, Draw draw) {
  testing::DrainedConnection connection;
  if (!connection.ok()) {
    state.SkipWithError("socketpair failed");
    return;
  }
  auto link = platform::MakeDescriptorLink(connection.door_fd(), connection.door_fd(), {});
  fake.door.host.link = link.get();
  const platform::LinkCounters start = link->counters();
  std::uint64_t calls = 0;
  for (auto _ : state) {
    draw(fake.door);
    FlushRemote(fake.door);  // as the key wait after the drawing does
    ++calls;
  }
  const platform::LinkCounters counters = link->counters();
  const double sent = static_cast<double>(counters.bytes_sent - start.bytes_sent);
  const double writes = static_cast<double>(counters.write_calls - start.write_calls);
  state.counters["bytes_per_" + per] = sent / static_cast<double>(calls);
  state.counters["writes_per_" + per] = writes / static_cast<double>(calls);
  state.SetBytesProcessed(static_cast<std::int64_t>(sent));
  fake.door.host.link = nullptr;
}

void RunPages(benchmark::State& state, const std::string& keyword) {
  TheBoard();
  const bool utf8 = state.range(0) != 0;
  // Strings per page, counted on the recording line over one pass of the area.
  testing::FakeDoor counting;
  Prepare(counting, keyword, utf8);
  counting.door.collect_remote = false;
  counting.link.ClearSent();
  int pages_counted = 0;
  do {
    DrawPage(counting.door);
    ++pages_counted;
  } while (Lister(counting.door).TopLine <= ListingOf(counting.door).LineCount());
  state.counters["strings_per_page"] = static_cast<double>(counting.link.sends().size()) / pages_counted;
  state.counters["pages_in_area"] = pages_counted;
  testing::FakeDoor fake;
  Prepare(fake, keyword, utf8);
  MeasureOverSocket(state, fake, "page", NextPage);
}

void BM_DrawPage(benchmark::State& state) {
  RunPages(state, "");
}
BENCHMARK(BM_DrawPage)->ArgName("utf8")->Arg(0)->Arg(1);

void BM_DrawPageKeyword(benchmark::State& state) {
  RunPages(state, "USEFUL");
}
BENCHMARK(BM_DrawPageKeyword)->ArgName("utf8")->Arg(0)->Arg(1);

// The full list screen, as it is drawn again after a screen that borrowed it.
void RedrawListScreen(DoorSession& door) {
  DrawFrame(door);
  DrawStatus(door, StatusPart::kAll);
  RedrawPage(door);
}

void BM_RedrawListScreen(benchmark::State& state) {
  TheBoard();
  const bool utf8 = state.range(0) != 0;
  testing::FakeDoor counting;
  Prepare(counting, "", utf8, 2);
  counting.door.collect_remote = false;
  DrawPage(counting.door);
  counting.link.ClearSent();
  RedrawListScreen(counting.door);
  state.counters["strings_per_screen"] = static_cast<double>(counting.link.sends().size());
  testing::FakeDoor fake;
  Prepare(fake, "", utf8, 2);
  DrawPage(fake.door);
  MeasureOverSocket(state, fake, "screen", RedrawListScreen);
}
BENCHMARK(BM_RedrawListScreen)->ArgName("utf8")->Arg(0)->Arg(1);

}  // namespace
}  // namespace kelvane
