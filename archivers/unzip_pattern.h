// Entry names as unzip's name patterns.
//
// unzip reads the names behind the archive as wildcard patterns ("*", "?",
// "[...]", with "\" escaping the next character) and takes a word that
// starts with "-" there as an option ("-x" excludes, "-d" names the output
// directory). EscapeUnzipPattern turns a name into the pattern that matches
// exactly that name and nothing else: each of \ * ? [ gets a backslash in
// front, and so does a leading "-", which then no longer starts the word.
//
// unzip converts the stored name of an entry made on DOS or OS/2 (and by
// some Windows zippers) from the PC's code page to ISO 8859-1 before it
// matches it and before it writes the file, so a stored name with bytes
// from 80h up may match nothing as it is. LooseUnzipPattern makes each such
// byte unzip's "?" (any one character) and escapes the rest as above; what
// unzip lists for that pattern (unzip -Z1) is then the name as unzip has
// it. PickListedName, given what unzip listed for either pattern, takes a
// listed name only where it stands for one entry alone: never for a
// neighbour that merely fits the loose pattern, nor for a name that two
// entries hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvane::archivers {

std::string EscapeUnzipPattern(std::string_view name);

// Whether a name holds a byte from 80h up.
bool HoldsHighBytes(std::string_view name);

std::string LooseUnzipPattern(std::string_view name);

// From unzip's listing of a pattern of `stored_name`, its own or its loose
// one (one name a line): the only name listed; else the stored name itself
// when it is listed exactly once (no conversion took place); none
// otherwise.
std::optional<std::string> PickListedName(std::string_view listing, std::string_view stored_name);

}  // namespace kelvane::archivers
