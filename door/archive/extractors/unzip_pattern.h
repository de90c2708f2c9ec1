// Entry names as unzip's name patterns.
//
// unzip reads the names behind the archive as wildcard patterns ("*", "?",
// "[...]", with "\" escaping the next character) and takes a word that
// starts with "-" there as an option ("-x" excludes, "-d" names the output
// directory). EscapeUnzipPattern turns a name into the pattern that matches
// exactly that name and nothing else: each of \ * ? [ gets a backslash in
// front, and so does a leading "-", which then no longer starts the word.
#pragma once

#include <string>
#include <string_view>

namespace kelvane::extractors {

std::string EscapeUnzipPattern(std::string_view name);

}  // namespace kelvane::extractors
