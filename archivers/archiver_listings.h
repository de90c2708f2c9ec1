// How many entries an archiver's own listing shows for a name.
//
// An archiver given a name extracts every entry the name matches, each
// without its directories into the one directory, so the file left is the
// last of them. Which entries those are only the archiver knows: it reads
// the archive its own way (unzip the ZIP's central directory where the
// door reads the local headers, unar and unrar a RAR name's Unicode form),
// and compares names its own way (case, the PC's code page, a name without
// a directory in any directory). So before it extracts, a wrapper has the
// archiver list what the name matches, with the name passed exactly as it
// will be for the extraction, and goes on only when that is one entry.
// These read the listings; none of them ever counts fewer entries than the
// archiver listed (a stored name holding a line break can only add lines).
#pragma once

#include <optional>
#include <string_view>

namespace kelvane::archivers {

// The entries `arj l` lists: the count of its closing line ("     2 files");
// none when there is no such line.
std::optional<int> ArjListedCount(std::string_view listing);

// The entries `7zz l -slt` lists: its "Path = " lines behind the
// "----------" line that ends the archive's own properties.
int SevenZipListedCount(std::string_view listing);

// The names of a bare listing, one a line (`unrar lb`).
int BareListedCount(std::string_view listing);

}  // namespace kelvane::archivers
