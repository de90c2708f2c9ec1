// Building the area list against plain reads of the same header files.
//
// The board: 1000 areas in one group, each with a header file of 1000 file
// headers (194 KB a file, 194 MB in all; no description files, which the
// list never reads). It is written once per run into a scratch directory,
// before the first benchmark is timed. All runs read from the page cache.
//
//   BM_BuildAreaList         BuildAreaList over FILES.RA: every area listed,
//                            every header file opened by its DOS path, read
//                            and its sizes summed (AreaSizeKb)
//   BM_PlainReads            the 1000 header files by host path: open, one
//                            read of the whole file, close
//   BM_PlainReadsDosPaths    the same through DosFile with the DOS paths, so
//                            the path lookup is paid as the list pays it
//   BM_AreaSizeKb            AreaSizeKb of one area alone
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/lister/area_selection_lists.h"
#include "platform/dos_file.h"
#include "platform/drive_map.h"
#include "testsupport/board_builder.h"
#include "testsupport/filebase_writer.h"
#include "testsupport/host_files.h"

namespace kelvane {
namespace {

// A plain read of the baseline that fails would make its figure meaningless:
// the benchmark stops with the error instead.
void Checked(benchmark::State& state, platform::DosError error) {
  if (error != platform::DosError::kNone) state.SkipWithError("a plain read failed");
}

constexpr std::uint16_t kAreas = 1000;
constexpr int kFilesPerArea = 1000;

struct Board {
  testsupport::ScratchDir dir{"area-selection-bench"};
  FileBaseContext context;
  std::vector<std::string> host_headers;

  Board() {
    platform::UseDrives(platform::DriveMap().Map('C', dir.path().string()));
    const testsupport::BoardBuilder layout(dir.path());
    std::vector<testsupport::AreaSpec> areas;
    for (std::uint16_t number = 1; number <= kAreas; ++number) {
      testsupport::AreaSpec area;
      area.number = number;
      area.name = "Area " + std::to_string(number);
      areas.push_back(area);
    }
    testsupport::WriteHostFile(layout.HostPath("C:\\RA\\FILES.RA"),
                               testsupport::EncodeFilesRa(areas, testsupport::Numbering::kRecordPosition));
    std::vector<testsupport::FileSpec> files;
    for (int i = 0; i < kFilesPerArea; ++i) {
      testsupport::FileSpec file;
      file.name = "FILE" + std::to_string(i) + ".ZIP";
      file.size = 1000 + i * 1237;
      files.push_back(file);
    }
    // Every area gets the same headers: what is timed is the reading.
    const testsupport::Bytes headers = testsupport::EncodeAreaFiles(files).header_file;
    for (std::uint16_t number = 1; number <= kAreas; ++number) {
      const std::filesystem::path path = layout.HostPath("C:\\RA\\FILEBASE\\" + testsupport::HeaderFileName(number));
      testsupport::WriteHostFile(path, headers);
      host_headers.push_back(path.string());
    }
    context.FileBaseDir = testsupport::BoardBuilder::kFileBaseDir;
    context.SystemDir = testsupport::BoardBuilder::kSystemDir;
    context.CurrentArea = 500;
  }
};

Board& TheBoard() {
  static Board board;
  return board;
}

void BM_BuildAreaList(benchmark::State& state) {
  Board& board = TheBoard();
  const ListingRules rules{0, 30, 1};
  std::size_t listed = 0;
  for (auto _ : state) {
    const AreaListBuild build = BuildAreaList(board.context, rules);
    if (build.failure.error != platform::DosError::kNone) state.SkipWithError("build failed");
    listed = build.areas.size();
    benchmark::DoNotOptimize(build.areas.data());
  }
  state.counters["areas"] = static_cast<double>(listed);
  state.SetBytesProcessed(state.iterations() * kAreas * kFilesPerArea * FileHeader::kSize);
}
BENCHMARK(BM_BuildAreaList)->Unit(benchmark::kMillisecond);

void BM_PlainReads(benchmark::State& state) {
  Board& board = TheBoard();
  std::vector<char> buffer(kFilesPerArea * FileHeader::kSize + 1);
  for (auto _ : state) {
    std::size_t total = 0;
    for (const std::string& path : board.host_headers) {
      const int fd = open(path.c_str(), O_RDONLY);
      if (fd < 0) {
        state.SkipWithError("open failed");
        break;
      }
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      close(fd);
      if (got > 0) total += static_cast<std::size_t>(got);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * kAreas * kFilesPerArea * FileHeader::kSize);
}
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond);

void BM_PlainReadsDosPaths(benchmark::State& state) {
  Board& board = TheBoard();
  std::vector<std::uint8_t> buffer(kFilesPerArea * FileHeader::kSize + 1);
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::uint16_t number = 1; number <= kAreas; ++number) {
      platform::DosFile file;
      if (platform::DosFile::OpenForReading(HeaderPath(board.context.FileBaseDir, number), file) !=
          platform::DosError::kNone) {
        state.SkipWithError("open failed");
        break;
      }
      std::size_t got = 0;
      Checked(state, file.Read(buffer, got));
      total += got;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(state.iterations() * kAreas * kFilesPerArea * FileHeader::kSize);
}
BENCHMARK(BM_PlainReadsDosPaths)->Unit(benchmark::kMillisecond);

void BM_AreaSizeKb(benchmark::State& state) {
  Board& board = TheBoard();
  for (auto _ : state) benchmark::DoNotOptimize(AreaSizeKb(board.context.FileBaseDir, 1).kb);
}
BENCHMARK(BM_AreaSizeKb)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvane
