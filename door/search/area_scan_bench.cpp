// The search scan over a large board, against plain reads of the same bytes.
//
// The board, written once per run into a scratch directory (about 196 MB,
// removed at the end): 500 areas of 1000 files each (testsupport/large_board.h),
// every file with 2 to 6 description lines, dated from 1990 to 2024. One file
// in 97 has the word UNZIP in its description.
//
//   BM_ScanKeyword/<kind>   the keyword scan for a table of keywords:
//                           no_match      NOWHERE TO BE FOUND: every line of
//                                         every area is compared
//                           rare_match    UNZIP: the scan stops at every area
//                                         (about 10 hits each) and goes on
//                           common_word   VIEWER, on one line in four
//                           near_miss     OF THE DESCRIPTIOX: all but its last
//                                         letter on every line
//                           near_miss_2   BOARDS: "board," on every line
//                           one_letter    V, on every other line
//                           one_letter_0  Q, on no line
//   BM_ScanDate             the new-files scan for 01-01-16: about a quarter
//                           of the files pass, the scan stops at every area
//   BM_ScanCombined         both filters at once
//   BM_PlainReads           FILES.RA, then for each area its header file in one
//                           read and its description file whole in 64 KB reads:
//                           the bytes the scan has to read, read plainly
//   BM_PlainReadsPerFile    FILES.RA, then for each area its header file in one
//                           read and, for every header, a seek to its DescPtr
//                           and a read of 2048 bytes: the reads the file format
//                           asks for, done plainly
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "door/filebase/area_loader.h"
#include "door/filebase/little_endian.h"
#include "door/search/area_scan.h"
#include "door/search/search_date.h"
#include "platform/drive_map.h"
#include "testsupport/board_builder.h"
#include "testsupport/host_files.h"
#include "testsupport/large_board.h"

namespace kelvane {
namespace {

// A plain read of the baseline that fails would make its figure meaningless:
// the benchmark stops with the error instead.
void Checked(benchmark::State& state, platform::DosError error) {
  if (error != platform::DosError::kNone) state.SkipWithError("a plain read failed");
}

constexpr std::uint16_t kAreas = 500;
constexpr int kFilesPerArea = 1000;

struct Board {
  testsupport::ScratchDir dir{"area-scan-bench"};
  FileBaseContext context;
  std::unique_ptr<AreaListing> listing = AreaListing::Allocate();
  std::uint64_t bytes = 0;

  Board() {
    platform::UseDrives(platform::DriveMap().Map('C', dir.path().string()));
    const testsupport::BoardBuilder paths(dir.path(), testsupport::Numbering::kStoredWord);
    bytes = testsupport::WriteLargeAreas(paths, {kAreas, kFilesPerArea});
    context.FileBaseDir = testsupport::BoardBuilder::kFileBaseDir;
    context.SystemDir = testsupport::BoardBuilder::kSystemDir;
    context.RaVersion = 1;
  }
};

Board& TheBoard() {
  static Board board;
  return board;
}

void Scan(benchmark::State& state, const AreaScanRequest& request) {
  Board& board = TheBoard();
  std::int64_t stops = 0;
  for (auto _ : state) {
    AreaScan scan;
    AreaRecord current;
    FileBaseContext context = board.context;
    if (scan.Open(context.SystemDir) != platform::DosError::kNone) {
      state.SkipWithError("FILES.RA not opened");
      break;
    }
    AreaScanResult result;
    while ((result = scan.NextAreaWithHits(request, context, current, *board.listing)).outcome ==
           AreaScanOutcome::kHits) {
      ++stops;
    }
    if (result.outcome != AreaScanOutcome::kEnd) state.SkipWithError("scan failed");
    if (scan.Close().failed()) state.SkipWithError("close failed");
  }
  state.counters["stops"] = benchmark::Counter(static_cast<double>(stops), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(board.bytes));
}

AreaScanRequest KeywordRequest(std::string_view keyword) {
  AreaScanRequest request;
  request.filters.SearchKeyword = MakeSearchKeyword(keyword);
  request.keyword_filter = true;
  request.security_level = 65535;
  return request;
}

AreaScanRequest DateRequest() {
  AreaScanRequest request;
  request.filters.SearchDate = SearchDateOf("01-01-16", 1, 2025);
  request.date_filter = true;
  request.security_level = 65535;
  return request;
}

void BM_ScanKeyword(benchmark::State& state, const char* keyword) {
  Scan(state, KeywordRequest(keyword));
}
BENCHMARK_CAPTURE(BM_ScanKeyword, no_match, "NOWHERE TO BE FOUND")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanKeyword, rare_match, "UNZIP")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanKeyword, common_word, "VIEWER")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanKeyword, near_miss, "OF THE DESCRIPTIOX")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanKeyword, near_miss_2, "BOARDS")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanKeyword, one_letter, "V")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScanKeyword, one_letter_0, "Q")->Unit(benchmark::kMillisecond);

void BM_ScanDate(benchmark::State& state) {
  Scan(state, DateRequest());
}
BENCHMARK(BM_ScanDate)->Unit(benchmark::kMillisecond);

void BM_ScanCombined(benchmark::State& state) {
  AreaScanRequest request = DateRequest();
  request.filters.SearchKeyword = MakeSearchKeyword("UNZIP");
  request.keyword_filter = true;
  Scan(state, request);
}
BENCHMARK(BM_ScanCombined)->Unit(benchmark::kMillisecond);

void BM_PlainReads(benchmark::State& state) {
  Board& board = TheBoard();
  std::vector<std::uint8_t> headers(std::size_t{1000} * FileHeader::kSize);
  std::vector<std::uint8_t> block(64 * 1024);
  for (auto _ : state) {
    std::uint64_t total = 0;
    platform::DosFile files_ra;
    if (platform::DosFile::OpenForReading(FilesRaPath(board.context.SystemDir), files_ra) !=
        platform::DosError::kNone) {
      state.SkipWithError("FILES.RA not opened");
      break;
    }
    std::size_t count = 0;
    do {
      Checked(state, files_ra.Read(block, count));
      total += count;
    } while (count == block.size());
    Checked(state, files_ra.Close());
    for (std::uint16_t area = 1; area <= kAreas; ++area) {
      platform::DosFile text;
      platform::DosFile header_file;
      if (platform::DosFile::OpenForReading(TextPath(board.context.FileBaseDir, area), text) !=
              platform::DosError::kNone ||
          platform::DosFile::OpenForReading(HeaderPath(board.context.FileBaseDir, area), header_file) !=
              platform::DosError::kNone) {
        state.SkipWithError("open failed");
        break;
      }
      Checked(state, header_file.Read(headers, count));
      total += count;
      do {
        Checked(state, text.Read(block, count));
        total += count;
      } while (count == block.size());
      Checked(state, header_file.Close());
      Checked(state, text.Close());
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(board.bytes));
}
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond);

void BM_PlainReadsPerFile(benchmark::State& state) {
  Board& board = TheBoard();
  std::vector<std::uint8_t> headers(std::size_t{1000} * FileHeader::kSize);
  std::vector<std::uint8_t> records(std::size_t{kAreas} * AreaRecord::kSize);
  std::uint8_t description[2048];
  for (auto _ : state) {
    std::uint64_t total = 0;
    platform::DosFile files_ra;
    if (platform::DosFile::OpenForReading(FilesRaPath(board.context.SystemDir), files_ra) !=
        platform::DosError::kNone) {
      state.SkipWithError("FILES.RA not opened");
      break;
    }
    std::size_t count = 0;
    Checked(state, files_ra.Read(records, count));
    Checked(state, files_ra.Close());
    for (std::uint16_t area = 1; area <= kAreas; ++area) {
      platform::DosFile text;
      platform::DosFile header_file;
      if (platform::DosFile::OpenForReading(TextPath(board.context.FileBaseDir, area), text) !=
              platform::DosError::kNone ||
          platform::DosFile::OpenForReading(HeaderPath(board.context.FileBaseDir, area), header_file) !=
              platform::DosError::kNone) {
        state.SkipWithError("open failed");
        break;
      }
      Checked(state, header_file.Read(headers, count));
      for (std::size_t offset = 0; offset + FileHeader::kSize <= count; offset += FileHeader::kSize) {
        Checked(state, text.Seek(LoadLe32(headers, offset + FileHeader::kDescPtrOffset)));
        std::size_t got = 0;
        Checked(state, text.Read(description, got));
        total += got;
      }
      Checked(state, header_file.Close());
      Checked(state, text.Close());
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_PlainReadsPerFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvane
