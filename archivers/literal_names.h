// Which entry names an archiver reads as nothing but the name itself.
//
// arj reads "*", "?" and a "[...]" set in the names of its list file as
// wildcards and has no way to escape them. unrar reads "*" and "?" as
// wildcards, a name starting with "@" as a list file of further names, and
// one ending in "/" or "\" as the directory to extract into, behind "--"
// too. Passed on, such a name could make the archiver extract other
// entries than the one named, or every entry, or write elsewhere; so a
// wrapper drops it, and with no name left runs nothing. DOS names hold
// none of these characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvane::archivers {

bool ArjReadsLiterally(std::string_view name);
bool UnrarReadsLiterally(std::string_view name);

// Removes the names the archiver would not read literally.
void KeepLiteralNames(std::vector<std::string>& names, bool (*reads_literally)(std::string_view));

}  // namespace kelvane::archivers
