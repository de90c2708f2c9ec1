// LoadArea against plain reads of the same files.
//
// The board: area 1 holds 1000 files with descriptions of 1 to 6 lines
// (3500 lines, about 180 bytes and 3.5 lines a file, 180 KB of description
// text); areas 2 to 51 hold 200 such files each, for a scan over many areas
// as the searches make it.
//
//   BM_LoadArea              LoadArea of area 1, no filters
//   BM_LoadAreaKeyword       the same with the keyword filter on (no file matches,
//                            so every line of every description is compared)
//   BM_PlainReadsSameReads   the reads the loader's job asks for, done plainly:
//                            the header file in one read, then a seek and a
//                            2048-byte read at every DescPtr
//   BM_PlainReadsWholeFiles  both files read whole: the headers in one read into
//                            an array that keeps them (as the loader must), the
//                            description file in 64 KB reads into one block
//   BM_LoadManyAreas         LoadArea with the keyword filter over areas 2 to 51
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "door/filebase/area_loader.h"
#include "door/filebase/little_endian.h"
#include "platform/drive_map.h"
#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"

namespace kelvane {
namespace {

// A plain read of the baseline that fails would make its figure meaningless:
// the benchmark stops with the error instead.
void Checked(benchmark::State& state, platform::DosError error) {
  if (error != platform::DosError::kNone) state.SkipWithError("a plain read failed");
}

std::vector<testsupport::FileSpec> AreaFiles(int count, int seed) {
  std::vector<testsupport::FileSpec> files;
  for (int i = 0; i < count; ++i) {
    testsupport::FileSpec file;
    file.name = "F";
    file.name += std::to_string(seed) + "_" + std::to_string(i) + ".ZIP";
    file.size = 1000 + i * 37;
    const int lines = 1 + (i * 7 + seed) % 6;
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
  testsupport::ScratchDir dir{"area-loader-bench"};
  FileBaseContext context;
  std::unique_ptr<AreaListing> listing = AreaListing::Allocate();

  Board() {
    platform::UseDrives(platform::DriveMap().Map('C', dir.path().string()));
    testsupport::BoardBuilder board(dir.path());
    for (std::uint16_t number = 1; number <= 51; ++number) {
      testsupport::AreaSpec area;
      area.number = number;
      area.name = "Area " + std::to_string(number);
      board.AddArea(area, AreaFiles(number == 1 ? 1000 : 200, number));
    }
    board.Write();
    context.FileBaseDir = testsupport::BoardBuilder::kFileBaseDir;
    context.SystemDir = testsupport::BoardBuilder::kSystemDir;
    context.CurrentArea = 1;
  }
};

Board& TheBoard() {
  static Board board;
  return board;
}

void BM_LoadArea(benchmark::State& state) {
  Board& board = TheBoard();
  const SearchFilters filters;
  for (auto _ : state) {
    const AreaLoadResult result = LoadArea(board.context, filters, false, false, *board.listing);
    if (!result.ok()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(board.listing->LineCount());
  }
  state.counters["lines"] = board.listing->LineCount();
}
BENCHMARK(BM_LoadArea)->Unit(benchmark::kMicrosecond);

// The same from the two files' bytes in memory: the loader's own work
// without the reads.
void BM_LoadAreaFromBytes(benchmark::State& state) {
  Board& board = TheBoard();
  const testsupport::BoardBuilder paths(board.dir.path());
  const testsupport::Bytes headers =
      testsupport::ReadHostFile(paths.HostPath(HeaderPath(board.context.FileBaseDir, 1)));
  const testsupport::Bytes texts = testsupport::ReadHostFile(paths.HostPath(TextPath(board.context.FileBaseDir, 1)));
  const SearchFilters filters;
  for (auto _ : state) {
    const AreaLoadResult result = LoadAreaFromBytes(headers, texts, filters, false, false, *board.listing);
    if (!result.ok()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(board.listing->LineCount());
  }
  state.counters["lines"] = board.listing->LineCount();
}
BENCHMARK(BM_LoadAreaFromBytes)->Unit(benchmark::kMicrosecond);

void BM_LoadAreaKeyword(benchmark::State& state) {
  Board& board = TheBoard();
  SearchFilters filters;
  filters.SearchKeyword = "NOWHERE TO BE FOUND";
  for (auto _ : state) {
    const AreaLoadResult result = LoadArea(board.context, filters, true, false, *board.listing);
    if (!result.ok()) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(board.listing->LineCount());
  }
}
BENCHMARK(BM_LoadAreaKeyword)->Unit(benchmark::kMicrosecond);

void BM_PlainReadsSameReads(benchmark::State& state) {
  Board& board = TheBoard();
  std::vector<std::uint8_t> headers(1000 * FileHeader::kSize);
  std::uint8_t description[2048];
  for (auto _ : state) {
    platform::DosFile text;
    platform::DosFile header_file;
    if (platform::DosFile::OpenForReading(TextPath(board.context.FileBaseDir, 1), text) != platform::DosError::kNone ||
        platform::DosFile::OpenForReading(HeaderPath(board.context.FileBaseDir, 1), header_file) !=
            platform::DosError::kNone) {
      state.SkipWithError("open failed");
      break;
    }
    std::size_t count = 0;
    Checked(state, header_file.Read(headers, count));
    std::size_t total = 0;
    for (std::size_t offset = 0; offset + FileHeader::kSize <= count; offset += FileHeader::kSize) {
      Checked(state, text.Seek(LoadLe32(headers, offset + FileHeader::kDescPtrOffset)));
      std::size_t got = 0;
      Checked(state, text.Read(description, got));
      total += got;
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_PlainReadsSameReads)->Unit(benchmark::kMicrosecond);

void BM_PlainReadsWholeFiles(benchmark::State& state) {
  Board& board = TheBoard();
  std::vector<std::uint8_t> headers(1000 * FileHeader::kSize);
  std::vector<std::uint8_t> block(64 * 1024);
  for (auto _ : state) {
    platform::DosFile text;
    platform::DosFile header_file;
    if (platform::DosFile::OpenForReading(TextPath(board.context.FileBaseDir, 1), text) != platform::DosError::kNone ||
        platform::DosFile::OpenForReading(HeaderPath(board.context.FileBaseDir, 1), header_file) !=
            platform::DosError::kNone) {
      state.SkipWithError("open failed");
      break;
    }
    std::size_t count = 0;
    Checked(state, header_file.Read(headers, count));
    std::size_t total = count;
    do {
      Checked(state, text.Read(block, count));
      total += count;
    } while (count == block.size());
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_PlainReadsWholeFiles)->Unit(benchmark::kMicrosecond);

void BM_LoadManyAreas(benchmark::State& state) {
  Board& board = TheBoard();
  SearchFilters filters;
  filters.SearchKeyword = "NOWHERE TO BE FOUND";
  FileBaseContext context = board.context;
  for (auto _ : state) {
    for (std::uint16_t number = 2; number <= 51; ++number) {
      context.CurrentArea = number;
      const AreaLoadResult result = LoadArea(context, filters, true, false, *board.listing);
      if (!result.ok()) state.SkipWithError("load failed");
    }
  }
  state.counters["areas"] = 50;
}
BENCHMARK(BM_LoadManyAreas)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kelvane
