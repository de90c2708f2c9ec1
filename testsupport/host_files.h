// Host file helpers for fixtures: writing and reading whole files, dating a
// file the way a DOS board would show it, and scratch directories for tests.
// Failures throw std::runtime_error naming the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "testsupport/byte_encoding.h"

namespace testsupport {

// Creates the parent directories as needed and replaces the file.
void WriteHostFile(const std::filesystem::path& path, const Bytes& bytes);
void WriteHostFile(const std::filesystem::path& path, std::string_view text);

Bytes ReadHostFile(const std::filesystem::path& path);

// Every file and directory below `root`, as paths relative to it.
std::set<std::string> HostTree(const std::filesystem::path& root);

// Everything read from a descriptor (a pipe, a socket) until its end; the
// descriptor stays open.
std::string ReadToEnd(int fd);

// Sets the file's modification time to `when` in local time, as DOS dates
// are local.
void SetHostFileTime(const std::filesystem::path& path, const DosDateTime& when);

// The file's modification time in local time, seconds rounded down to even.
DosDateTime HostFileTime(const std::filesystem::path& path);

// While it lives, a write that would make a regular file of this process
// longer than `bytes` fails with EFBIG (RLIMIT_FSIZE, SIGXFSZ ignored), the
// way a write to a full disk fails: for the door's handling of files it
// cannot write.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  std::uint64_t saved_soft_;
  void (*saved_handler_)(int);
};

// A fresh directory below the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "kelvane-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
