// What the door's extraction commands hand the archiver wrappers ARJ,
// PKUNZIP and RAR, read back into names.
//
// The door runs
//   ARJ E -y <archive> !<list>
//   PKUNZIP -o <archive> @<list>
//   RAR E -y <archive> @<list>
// through the interpreter. A wrapper takes its command letter (ARJ and RAR),
// the switches up to the archive, the archive, and then entry names: a word
// starting with the list marker names a list file, whose lines are the
// names (CR LF or LF ends a line; empty lines are skipped); any other word
// is a name itself. A name holding a control character is dropped: no name
// an archive can hold may split into two or be read as anything but a name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane::archivers {

struct ArchiverArgs {
  std::string command;  // the command letter in upper case; empty for PKUNZIP
  std::vector<std::string> switches;
  std::string archive;
  std::vector<std::string> names;
};

// Reads the words behind the program name. `with_command` says whether the
// first word is a command letter; `list_marker` is '!' or '@'. None when no
// archive is named or a list file cannot be read.
std::optional<ArchiverArgs> ReadArchiverArgs(std::span<const std::string> words, bool with_command, char list_marker);

// The names of a list file's contents.
std::vector<std::string> ListFileNames(std::string_view contents);
// The list file the door writes for one entry: its name and CR LF.
std::string ListFileLine(std::string_view name);

// Whether a name can be passed on: not empty, no byte below 32 and no DEL.
bool NameIsPlain(std::string_view name);

// The file name part of a name in an archive (behind its last "/" or "\"),
// for a file to be written in the current directory; empty when that part
// is not one (empty, ".", "..", or not plain).
std::string FileNamePart(std::string_view name);

// A path that cannot be read as an option: "./" before one that starts
// with "-".
std::string NotAnOption(std::string path);

}  // namespace kelvane::archivers
