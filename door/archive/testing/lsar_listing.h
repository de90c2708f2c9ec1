// The entries of an archive as lsar (from unar) lists them: an independent
// reading of names, sizes and CRCs to check the readers against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvane::archive_testing {

struct LsarEntry {
  std::string name;  // as lsar gives it: UTF-8, "/" between directories
  std::int64_t size = 0;
  bool directory = false;
  std::optional<std::uint32_t> crc;  // when lsar reports the format's CRC
};

// The entries lsar lists for the file, or none when lsar is missing or
// cannot list it.
// Nothing when lsar cannot list the file; `why` then says what lsar did.
std::optional<std::vector<LsarEntry>> LsarList(const std::filesystem::path& archive, std::string* why = nullptr);

}  // namespace kelvane::archive_testing
