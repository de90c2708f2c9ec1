// Writes the seed corpus of the archive fuzz targets.
//
//   archive_fuzz_seeds <shared fixtures/archives directory> <output directory>
//
// For each format (zip, arj, lha, arc, rar, rar5, seven_zip) the directory
// <output>/<format>
// receives the shared real-world archives of that format, archives made by
// the installed archivers from a small tree, and self-extracting forms of
// them at the start of each window of the detection. RAR archives, which no
// Debian archiver makes, are built block by block, RAR 5 ones beside the
// real-world RAR 5 archive. <output>/detection gets
// every seed of every format, for the target that detects with all readers.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "door/archive/testing/archivers.h"
#include "door/archive/testing/handmade_archives.h"
#include "door/archive/testing/rar5_writer.h"
#include "door/archive/testing/tool_runner.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvane::archive_testing;
using namespace std::string_literals;

constexpr std::uintmax_t kLargestSeed = 65536;

struct Format {
  std::string name;                       // the output subdirectory
  std::vector<std::string> fixture_dirs;  // below the shared archives
  std::vector<Archiver> archivers;
  std::string extension;
  // Where the archive goes in a self-extracting seed, and the stub's last bytes.
  std::vector<std::size_t> sfx_offsets;
  std::string sfx_tail;
};

const std::vector<Format>& Formats() {
  static const std::vector<Format> formats = {
      {"zip", {"zip"}, {Archiver::kZip, Archiver::kZipStored, Archiver::kZipStreamed}, "ZIP", {14000}, ""},
      {"arj", {"arj", "arj/multi"}, {Archiver::kArj, Archiver::kArjStored}, "ARJ", {6000, 14000, 16000}, ""},
      {"lha",
       {"lzh/lha213", "lzh/lha255e", "lzh/lharc113", "lzh/larc333", "lzh/lha_unix114i", "lzh/regression"},
       {Archiver::kLhaLevel0, Archiver::kLhaLevel1, Archiver::kLhaLevel2},
       "LZH",
       {1000},
       ""},
      {"arc", {"arc"}, {Archiver::kArc, Archiver::kArcStored}, "ARC", {8404}, "it?\0"s},
      {"rar", {"rar"}, {}, "RAR", {6000}, ""},
      {"rar5", {}, {}, "RAR", {6000}, ""},
      {"seven_zip",
       {},
       {Archiver::kSevenZip, Archiver::kSevenZipStored, Archiver::kSevenZipLzma, Archiver::kSevenZipPlainHeader},
       "7Z",
       {},
       ""},
  };
  return formats;
}

std::vector<std::string> HandmadeRars() {
  const std::string start = std::string(kRarMarker) + RarArchiveHeader();
  const std::string a = RarStoredFile("A.TXT", "first file\r\n");
  const std::string b = RarStoredFile("DIR\\B.TXT", "second file\r\n");
  return {start + a + b + RarEndBlock(),
          start + RarCommentBlock("comment") + a + RarSubBlock("CMT", "sub-block comment") + b + RarEndBlock(),
          start + RarSubBlock("RR", std::string(300, 'r')) + a + RarEndBlock()};
}

std::vector<std::string> HandmadeRar5s() {
  const std::string start = std::string(kRar5Marker) + Rar5MainHeader();
  const std::string a = Rar5File({"A.TXT", "first file\r\n"});
  const std::string b = Rar5File({"dir/caf\xC3\xA9.txt", "second file\r\n"});
  return {start + a + b + Rar5EndBlock(),
          start + Rar5ServiceHeader("CMT", "comment") + Rar5File({"dir", "", true}) + a + b + Rar5EndBlock(),
          std::string(kRar5Marker) + Rar5MainHeader(kRar5Volume) + a + Rar5File({"SPLIT", "part", false, false, 0x10}),
          std::string(kRar5Marker) + Rar5EncryptionHeader()};
}

int WriteSeeds(const fs::path& fixtures, const fs::path& output) {
  TempDirectory work;
  WriteTree(work.path(), {{"README.TXT", "Seed archive.\r\n" + std::string(200, '=') + "\r\n"},
                          {"DOCS/READ.ME", "Read me.\r\n"},
                          {"EMPTY.TXT", ""},
                          {"NOISE.BIN", NoiseBytes(300, 7)}});
  const std::vector<std::string> names = {"README.TXT", "DOCS/READ.ME", "EMPTY.TXT", "NOISE.BIN"};
  int written = 0;
  for (const Format& format : Formats()) {
    const fs::path directory = output / format.name;
    fs::create_directories(directory);
    for (const std::string& fixture_dir : format.fixture_dirs) {
      if (!fs::is_directory(fixtures / fixture_dir)) continue;
      for (const fs::directory_entry& entry : fs::directory_iterator(fixtures / fixture_dir)) {
        if (!entry.is_regular_file() || entry.file_size() > kLargestSeed) continue;
        fs::copy_file(entry.path(),
                      directory / (fs::path(fixture_dir).filename().string() + "_" + entry.path().filename().string()),
                      fs::copy_options::overwrite_existing);
        ++written;
      }
    }
    std::vector<std::string> archives;
    for (const Archiver archiver : format.archivers) {
      if (!ToolInstalled(ArchiverProgram(archiver))) continue;
      const std::string name = "SEED" + std::to_string(archives.size()) + "." + format.extension;
      const std::string failure = RunArchiver(archiver, work.path(), name, names);
      if (!failure.empty()) {
        std::fprintf(stderr, "archive_fuzz_seeds: %s\n", failure.c_str());
        continue;
      }
      archives.push_back(ReadBytes(work / name));
    }
    if (format.name == "zip" && ToolInstalled("zip")) {
      // An entry zip read from a pipe: Zip64 sizes in the local header.
      const std::string name = "SEED" + std::to_string(archives.size()) + ".ZIP";
      if (RunZipOnPipe(work.path(), name, "data from a pipe\r\n").empty() &&
          RunArchiver(Archiver::kZip, work.path(), name, names).empty()) {
        archives.push_back(ReadBytes(work / name));
      }
    }
    if (format.name == "rar") archives = HandmadeRars();
    if (format.name == "rar5") {
      archives = HandmadeRar5s();
      const fs::path real = fixtures / "rar" / "testfile.rar5.rar";
      if (fs::exists(real)) archives.push_back(ReadBytes(real));
    }
    for (std::size_t i = 0; i < archives.size(); ++i) {
      WriteBytes(directory / ("made" + std::to_string(i) + "." + format.extension), archives[i]);
      ++written;
    }
    if (!archives.empty()) {
      for (const std::size_t offset : format.sfx_offsets) {
        WriteBytes(directory / ("sfx" + std::to_string(offset) + ".EXE"),
                   MakeSfx(archives.front(), offset, format.sfx_tail));
        ++written;
      }
    }
  }
  const fs::path every = output / "detection";
  fs::create_directories(every);
  for (const Format& format : Formats()) {
    for (const fs::directory_entry& entry : fs::directory_iterator(output / format.name)) {
      fs::copy_file(entry.path(), every / (format.name + "_" + entry.path().filename().string()),
                    fs::copy_options::overwrite_existing);
    }
  }
  std::printf("archive_fuzz_seeds: %d seeds in %s\n", written, output.c_str());
  return written > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: archive_fuzz_seeds <fixtures/archives directory> <output directory>\n");
    return 2;
  }
  return WriteSeeds(argv[1], argv[2]);
}
