/*
 * Gives each process one scratch directory and writes inputs into it as files. The first
 * FuzzScratchDir() call creates the directory and registers its removal; later calls, including
 * those from WriteFuzzFile, return the same path.
 */
#include "testsupport/fuzz_files.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace testsupport {

namespace {

std::filesystem::path MakeScratchDir() {
  const std::filesystem::path base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::filesystem::path dir = base / ("kelvane_fuzz_" + std::to_string(getpid()));
  std::error_code ignored;
  // Process ids get reused, so a directory left by an earlier process must not lend its files to
  // this run.
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace

const std::filesystem::path& FuzzScratchDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path made = MakeScratchDir();
    // The exit handler needs a path that outlives `dir`, which is destroyed before the handler
    // runs because its initialization ends after the registration.
    static std::filesystem::path to_remove = made;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(to_remove, ignored);
    });
    return made;
  }();
  return dir;
}

std::filesystem::path WriteFuzzFile(std::string_view name, std::span<const std::uint8_t> bytes) {
  return WriteFuzzFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::filesystem::path WriteFuzzFile(std::string_view name, std::string_view bytes) {
  const std::filesystem::path path = FuzzScratchDir() / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace testsupport
