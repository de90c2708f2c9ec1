// The built-in viewer's costs, on a board below a scratch drive C: with
// archives made by zip:
//
//   BM_ListingFirstScreen    ViewFile on a ZIP of 200 entries up to its
//                            first screen (the archive detected and read,
//                            the window drawn) and Q: time and bytes sent
//                            to the caller per view
//   BM_EnterToFirstText      Enter on an entry of a listing until its text
//                            is on the screen: the list file, the archiver
//                            through the launcher and the wrapper, the
//                            checks on the extracted file, the screen file,
//                            the text view
//   BM_ArchiverAlone         the same extraction without the door: the
//                            wrapper PKUNZIP (arg 1) or unzip itself (arg 0)
//                            started and waited for
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "door/archive/testing/archivers.h"
#include "door/archive/testing/tool_runner.h"
#include "door/archive/viewer/archive_view.h"
#include "door/archive/viewer/viewer_state.h"
#include "door/archive/viewer/viewer_wiring.h"
#include "door/lister/lister_wiring.h"
#include "door/session/program_paths.h"
#include "door/session/testing/fake_door.h"
#include "platform/drive_map.h"
#include "platform/spawn.h"
#include "testsupport/board_builder.h"
#include "testsupport/config_writer.h"
#include "testsupport/host_files.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

const fs::path kArchivers = fs::path(KELVANE_BINARY_DIR) / "bin" / "archivers";

std::string ZipOf(const std::vector<archive_testing::SourceFile>& files) {
  archive_testing::TempDirectory work;
  archive_testing::WriteTree(work.path(), files);
  if (!archive_testing::RunArchiver(archive_testing::Archiver::kZip, work.path(), "A.ZIP",
                                    archive_testing::PathsOf(files))
           .empty()) {
    return {};
  }
  return archive_testing::ReadBytes(work / "A.ZIP");
}

struct Board {
  testsupport::ScratchDir dir{"viewer-bench"};
  bool ok = false;
  Board() {
    platform::UseDrives(platform::DriveMap().Map('C', dir.path().string()));
    const std::string many = ZipOf(archive_testing::NumberedFiles(200, "E"));
    std::string text;
    for (int i = 1; i <= 20; ++i) text += "Line " + std::to_string(i) + " of the text inside the archive.\r\n";
    const std::string one = ZipOf({{"README.TXT", text}});
    if (many.empty() || one.empty()) return;
    testsupport::BoardBuilder board(dir.path());
    testsupport::AreaSpec area;
    area.number = 1;
    area.name = "Archives";
    area.path = "C:\\FILES\\ARCHIVES\\";
    testsupport::FileSpec many_file;
    many_file.name = "MANY.ZIP";
    many_file.content = many;
    testsupport::FileSpec one_file;
    one_file.name = "ONE.ZIP";
    one_file.content = one;
    board.AddArea(area, {many_file, one_file});
    board.Write();
    ok = true;
  }
};

Board& TheBoard() {
  static Board board;
  return board;
}

// A door on the board with the viewer wired in and real child programs.
void Prepare(testing::FakeDoor& fake, platform::ChildSpawner& spawner) {
  const testsupport::Bytes config = testsupport::EncodeConfig(testsupport::ConfigSpec{});
  std::memcpy(RecordBytes(fake.door.config), config.data(), kConfigRecordSize);
  fake.door.paths = DeriveProgramPaths("C:\\DOORS\\KELVANE.EXE", "C:\\RA", "C:\\TEMP");
  fake.StartSession(/*local=*/false);
  fake.door.host.spawner = &spawner;
  WireViewer(fake.door);
  Viewer(fake.door).extraction.archiver_dir = kArchivers.string();
}

std::size_t SentBytes(const testing::FakeLink& link) {
  std::size_t bytes = 0;
  for (const std::string& send : link.sends()) bytes += send.size();
  return bytes;
}

void BM_ListingFirstScreen(benchmark::State& state) {
  if (!TheBoard().ok) return state.SkipWithError("zip is not installed");
  testing::FakeDoor fake;
  platform::ProcessSpawner spawner;
  Prepare(fake, spawner);
  std::size_t bytes = 0;
  for (auto _ : state) {
    fake.link.ClearSent();
    fake.link.Type("q");
    ViewFile(fake.door, "C:\\FILES\\ARCHIVES\\MANY.ZIP");
    bytes += SentBytes(fake.link);
  }
  state.counters["bytes_per_view"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ListingFirstScreen)->Unit(benchmark::kMillisecond);

void BM_EnterToFirstText(benchmark::State& state) {
  if (!TheBoard().ok) return state.SkipWithError("zip is not installed");
  testing::FakeDoor fake;
  platform::ProcessSpawner spawner;
  Prepare(fake, spawner);
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    fake.link.ClearSent();
    Clock::time_point entered;
    double seconds = 0;
    // At the listing's wait the caller presses Enter; at the next wait the
    // text is on the screen.
    fake.WhenIdle([&] {
      entered = Clock::now();
      fake.link.Type("\r");
    });
    fake.WhenIdle([&] {
      seconds = std::chrono::duration<double>(Clock::now() - entered).count();
      fake.link.Type("\r");
    });
    fake.WhenIdle([&] { fake.link.Type("q"); });
    ViewFile(fake.door, "C:\\FILES\\ARCHIVES\\ONE.ZIP");
    if (seconds == 0) return state.SkipWithError("the text was not shown");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_EnterToFirstText)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ArchiverAlone(benchmark::State& state) {
  if (!TheBoard().ok) return state.SkipWithError("zip is not installed");
  const bool wrapper = state.range(0) != 0;
  const fs::path archive = TheBoard().dir.path() / "FILES" / "ARCHIVES" / "ONE.ZIP";
  archive_testing::TempDirectory work;
  const fs::path list = work / "EXTRACT.LST";
  archive_testing::WriteBytes(list, "README.TXT\r\n");
  fs::create_directories(work / "out");
  platform::ProcessSpawner spawner;
  platform::ChildRequest request;
  if (wrapper) {
    request.program = (kArchivers / "PKUNZIP").string();
    request.args = {"-o", archive.string(), "@" + list.string()};
  } else {
    request.program = "unzip";
    request.args = {"-o", "-j", "-qq", archive.string(), "README.TXT"};
  }
  request.working_directory = (work / "out").string();
  for (auto _ : state) {
    const platform::ChildResult result = spawner.Run(request);
    if (!result.Succeeded()) return state.SkipWithError("the archiver failed");
  }
}
BENCHMARK(BM_ArchiverAlone)->ArgName("wrapper")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvane
