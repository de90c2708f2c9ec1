// The entries of an archive as lsar (from unar) lists them: an independent
// reading of names, sizes and CRCs to check the readers against.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "archivers/lsar_json.h"

namespace kelvane::archive_testing {

// The reading of lsar's listing is the RAR wrapper's own.
using archivers::LsarEntry;

// The entries `lsar -j` lists for the file, or none when lsar is missing or
// cannot list it; `why` then says what lsar did.
std::optional<std::vector<LsarEntry>> LsarList(const std::filesystem::path& archive, std::string* why = nullptr);

}  // namespace kelvane::archive_testing
