// The entries of an archive as `lsar -ja` (from unar) lists them, for the
// RAR wrapper: unar takes no option to extract one name without its
// directories, and reads a name beginning with "-" as an option, so the
// wrapper asks lsar for the entries (lsar_json.h reads its listing), picks
// the wanted ones by name and has unar extract them by index.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "archivers/lsar_json.h"

namespace kelvane::archivers {

// The index of the entry a name stored in an archive stands for: the one
// entry listed under that name once its "\" are read as "/", its bytes as
// they are or those from 80h up read as CP437 characters (as `lsar -e
// IBM437` lists a name of unknown encoding), the case of a to z aside.
// None when no entry or more than one is listed so: lsar reads the names
// its own way (a RAR name's Unicode form where the door reads the name
// before it), and the door's entry may be either of them.
std::optional<long> FindLsarIndex(const std::vector<LsarEntry>& entries, std::string_view stored_name);

}  // namespace kelvane::archivers
