// Listing a 200-entry archive of each format: the readers, which read the
// headers only (the one packed header of a 7z archive unpacked), against
// the same listing by an external lister run as a process on the same file
// (unzip -l for ZIP, lsar -l for the others). The
// readers' rows also report the system calls one listing makes per entry
// (syscalls_per_entry), counted by tracing one listing in a child process.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "door/archive/archive_listing.h"
#include "door/archive/testing/archivers.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/rar5_writer.h"
#include "door/archive/testing/tool_runner.h"
#include "testsupport/traced_child.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvane;
using namespace kelvane::archive_testing;

// Each value keys one archive in Archives::paths. A new format needs an entry in the table of file
// names, a step that makes its archive, and its own rows at the end.
enum class Format { kZip, kArj, kLha, kArc, kRar, kRar5, kSevenZip };

// The paths point into the directory, so both are held in one object that lives as long as the
// process.
struct Archives {
  TempDirectory directory;
  std::map<Format, fs::path> paths;  // the formats whose archiver is installed
};

// The five archives, made once: 200 files of a few hundred bytes each.
const Archives& BenchArchives() {
  // A function's static is initialised once, on the first call. Both benchmarks call this before
  // their timed loop, so making the archives is not measured.
  static const std::unique_ptr<Archives> archives = [] {
    auto made = std::make_unique<Archives>();
    const std::vector<SourceFile> files = NumberedFiles(200, "B");
    WriteTree(made->directory.path(), files);
    const std::vector<std::pair<Format, Archiver>> archivers = {{Format::kZip, Archiver::kZip},
                                                                {Format::kArj, Archiver::kArj},
                                                                {Format::kLha, Archiver::kLhaLevel1},
                                                                {Format::kArc, Archiver::kArc},
                                                                {Format::kSevenZip, Archiver::kSevenZip}};
    // Names all seven formats, the two RAR ones included, because at() throws for a key that is
    // not in the map.
    const std::map<Format, std::string> names = {{Format::kZip, "BENCH.ZIP"},    {Format::kArj, "BENCH.ARJ"},
                                                 {Format::kLha, "BENCH.LZH"},    {Format::kArc, "BENCH.ARC"},
                                                 {Format::kRar, "BENCH.RAR"},    {Format::kRar5, "BENCH5.RAR"},
                                                 {Format::kSevenZip, "BENCH.7Z"}};
    for (const auto& [format, archiver] : archivers) {
      // A tool that is not installed or whose run fails leaves its format out of the paths; the
      // benchmarks find no path then and skip the row instead of stopping the program.
      if (ToolInstalled(ArchiverProgram(archiver)) &&
          RunArchiver(archiver, made->directory.path(), names.at(format), PathsOf(files)).empty()) {
        made->paths[format] = made->directory / names.at(format);
      }
    }
    // The RAR archives are put together in memory, so their reader rows need no archiver. The
    // order is that of the format: marker, archive header, one block for each file, end block.
    std::string rar(kRarMarker);
    rar += RarArchiveHeader();
    for (const SourceFile& file : files) rar += RarStoredFile(file.path, file.content);
    rar += RarEndBlock();
    WriteBytes(made->directory / names.at(Format::kRar), rar);
    made->paths[Format::kRar] = made->directory / names.at(Format::kRar);
    std::string rar5(kRar5Marker);
    rar5 += Rar5MainHeader();
    for (const SourceFile& file : files) rar5 += Rar5File({file.path, file.content});
    rar5 += Rar5EndBlock();
    WriteBytes(made->directory / names.at(Format::kRar5), rar5);
    made->paths[Format::kRar5] = made->directory / names.at(Format::kRar5);
    return made;
  }();
  return *archives;
}

// The registry and the path are made before the loop. A timed pass covers opening the file,
// detection, the prescan over all headers and the second walk that fills the listing.
void BM_ReaderListing(benchmark::State& state, Format format) {
  const auto found = BenchArchives().paths.find(format);
  if (found == BenchArchives().paths.end()) {
    state.SkipWithError("the archiver of this format is not installed");
    return;
  }
  const ArchiveRegistry registry = MakeStandardRegistry();
  const std::string path = found->second.string();
  for (auto _ : state) {
    std::optional<ArchiveListing> listing = CreateArchiveListing(registry, path);
    // A listing that stopped early would look fast, so a wrong count fails the row. 200 is also
    // the most a listing holds, and entries of size 0 are left out, so the source files must not
    // be empty.
    if (!listing || listing->count() != 200) {
      state.SkipWithError("the listing does not hold 200 entries");
      return;
    }
    benchmark::DoNotOptimize(listing);
  }
  // Counted behind the timed loop, so tracing does not slow the measured passes. Opening and
  // detection are spread over the entries too: 600 calls would show as 3.0. Where no count can be
  // had, the row goes without this counter.
  const std::optional<std::uint64_t> calls =
      testsupport::CountSystemCalls([&] { benchmark::DoNotOptimize(CreateArchiveListing(registry, path)); });
  if (calls) state.counters["syscalls_per_entry"] = static_cast<double>(*calls) / 200.0;
}

// Every pass starts a new process, so its start-up is part of the measured time, unlike in the
// reader rows.
void BM_ExternalListing(benchmark::State& state, Format format) {
  const auto found = BenchArchives().paths.find(format);
  const std::string lister = format == Format::kZip ? "unzip" : "lsar";
  // Archive and lister are checked separately: the RAR files exist without any archiver, yet their
  // rows here still need lsar.
  if (found == BenchArchives().paths.end() || !ToolInstalled(lister)) {
    state.SkipWithError("the archiver or the lister is not installed");
    return;
  }
  for (auto _ : state) {
    const ToolResult result = RunTool(found->second.parent_path(), {lister, "-l", found->second.string()});
    // A run that failed may have ended early, so its time must not stand as a result.
    if (result.exit_code != 0) {
      state.SkipWithError("the lister failed");
      return;
    }
    benchmark::DoNotOptimize(result.output.data());
  }
}

// The second argument becomes part of the row's name, as in BM_ReaderListing/zip. Reader and
// external lister are registered in turn for each format, so the two times to compare stand next
// to each other.
BENCHMARK_CAPTURE(BM_ReaderListing, zip, Format::kZip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExternalListing, zip_unzip, Format::kZip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReaderListing, arj, Format::kArj)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExternalListing, arj_lsar, Format::kArj)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReaderListing, lha, Format::kLha)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExternalListing, lha_lsar, Format::kLha)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReaderListing, arc, Format::kArc)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExternalListing, arc_lsar, Format::kArc)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReaderListing, rar, Format::kRar)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExternalListing, rar_lsar, Format::kRar)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReaderListing, rar5, Format::kRar5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExternalListing, rar5_lsar, Format::kRar5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReaderListing, seven_zip, Format::kSevenZip)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ExternalListing, seven_zip_lsar, Format::kSevenZip)->Unit(benchmark::kMicrosecond);

}  // namespace
