// What the fuzz targets share: the files a reader under test opens by path,
// and the check that stops a run like a sanitizer report would.
//
// Every fuzz process gets one scratch directory of its own (in /dev/shm
// where there is one, to keep the inputs in memory), removed at exit; the
// targets write each input as a file there and hand the reader its path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace testsupport {

const std::filesystem::path& FuzzScratchDir();

// Writes `bytes` as `name` (a relative path, directories made as needed)
// below FuzzScratchDir() and returns its path.
std::filesystem::path WriteFuzzFile(std::string_view name, std::span<const std::uint8_t> bytes);
std::filesystem::path WriteFuzzFile(std::string_view name, std::string_view bytes);

// An input cut into fields from its front, so that seeds are easy to make:
// numbers little-endian, a part as a 32-bit length and that many bytes
// (as many as are left when the length says more). Fields past the end are
// 0 or empty.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
  std::uint32_t Long() { return Word() | static_cast<std::uint32_t>(Word()) << 16; }
  std::string Part() { return Bytes(Long()); }
  std::string Bytes(std::size_t count) {
    const std::size_t taken = count < size_ - at_ ? count : size_ - at_;
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), taken);
    at_ += taken;
    return bytes;
  }
  std::string Rest() { return Bytes(size_ - at_); }
  bool AtEnd() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A broken rule of the code under test: stops the run, naming the rule's
// line.
inline void Require(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "broken rule at %s:%d\n", file, line);
  __builtin_trap();
}

}  // namespace testsupport
