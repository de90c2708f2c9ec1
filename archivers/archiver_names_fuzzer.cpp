// The archiver wrappers' rules for entry names, from arbitrary bytes: the
// list file EXTRACT.LST as a wrapper reads it (and the door's one line for
// a name, which reads back as that name alone), the words of a wrapper's
// command line, and the names each archiver would read as nothing but
// themselves. unzip's patterns are checked with the C library's fnmatch,
// which reads * ? [ and \ as unzip does: a name's pattern matches that
// name and no other, its loose pattern at least that name. The input
// (FuzzInput): a byte of flags (1: a command letter first; 2: '!' marks a
// list file, else '@'), a name as a part, the command-line words as a part
// (cut at NUL bytes), then the list file as the rest, which is also read
// as each archiver's listing of the entries a name matches.
#include <fnmatch.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archivers/archiver_args.h"
#include "archivers/archiver_listings.h"
#include "archivers/literal_names.h"
#include "archivers/unzip_pattern.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;
namespace ex = kelvane::archivers;

namespace {

std::vector<std::string> Cut(std::string_view text, char at) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(at, start), text.size());
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool Matches(const std::string& pattern, const std::string& name) {
  return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
}

void CheckName(const std::string& name) {
  const std::string part = ex::FileNamePart(name);
  if (!part.empty()) {
    Require(ex::NameIsPlain(part) && part != "." && part != "..");
    Require(part.find_first_of("/\\") == std::string::npos);
    Require(name.size() >= part.size() && name.compare(name.size() - part.size(), part.size(), part) == 0);
  }
  const std::string not_option = ex::NotAnOption(name);
  Require(not_option.empty() || not_option.front() != '-');

  if (name.find('\0') != std::string::npos) return;
  const std::string pattern = ex::EscapeUnzipPattern(name);
  Require(pattern.empty() || pattern.front() != '-');
  Require(Matches(pattern, name));
  for (const std::string& other : {name + "x", name.substr(0, name.size() / 2), "x" + name}) {
    if (other != name) Require(!Matches(pattern, other));
  }
  const std::string loose = ex::LooseUnzipPattern(name);
  Require(Matches(loose, name));
  Require(ex::HoldsHighBytes(name) || loose == pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  testsupport::FuzzInput input(data, size);
  const std::uint8_t flags = input.Byte();
  const std::string name = input.Part();
  const std::vector<std::string> words = Cut(input.Part(), '\0');
  const std::string list_file = input.Rest();

  // EXTRACT.LST: every name read is plain, and the door's line for a plain
  // name (the only kind it writes) is read as that name and nothing else.
  const std::vector<std::string> listed = ex::ListFileNames(list_file);
  for (const std::string& entry : listed) Require(ex::NameIsPlain(entry));
  if (ex::NameIsPlain(name)) Require(ex::ListFileNames(ex::ListFileLine(name)) == std::vector<std::string>{name});

  // A wrapper's words; a word naming a list file would be read from disk,
  // so none is given here (the list file's contents are read above).
  const char marker = (flags & 2) != 0 ? '!' : '@';
  std::vector<std::string> given;
  for (const std::string& word : words) {
    if (word.size() <= 1 || word.front() != marker) given.push_back(word);
  }
  if (const std::optional<ex::ArchiverArgs> args = ex::ReadArchiverArgs(given, (flags & 1) != 0, marker)) {
    Require(!args->archive.empty());
    for (const std::string& word : args->switches) Require(word.size() > 1 && word.front() == '-');
    for (const std::string& entry : args->names) Require(ex::NameIsPlain(entry));
  }

  std::vector<std::string> names = listed;
  names.push_back(name);
  for (const std::string& entry : names) CheckName(entry);
  // What a wrapper keeps holds nothing the archiver would widen: no
  // wildcard, no list file, no directory to extract into, no set for arj.
  std::vector<std::string> for_unrar = names;
  ex::KeepLiteralNames(for_unrar, ex::UnrarReadsLiterally);
  for (const std::string& entry : for_unrar) {
    Require(entry.find_first_of("*?") == std::string::npos && entry.front() != '@');
    Require(entry.back() != '/' && entry.back() != '\\');
  }
  std::vector<std::string> for_arj = names;
  ex::KeepLiteralNames(for_arj, ex::ArjReadsLiterally);
  for (const std::string& entry : for_arj) {
    Require(entry.find_first_of("*?") == std::string::npos);
    const std::size_t open = entry.find('[');
    Require(open == std::string::npos || entry.find(']', open) == std::string::npos);
  }

  // unzip's listing of a loose pattern: the name picked is one it listed.
  if (const std::optional<std::string> picked = ex::PickListedName(list_file, name)) {
    const std::vector<std::string> lines = Cut(list_file, '\n');
    Require(std::find(lines.begin(), lines.end(), *picked) != lines.end());
  }

  // The archivers' listings: one more name or item at the end counts one
  // more, whatever stands above it.
  const int bare = ex::BareListedCount(list_file);
  Require(bare >= 0 && ex::BareListedCount(list_file + "\nX\n") == bare + 1);
  const int seven_zip = ex::SevenZipListedCount(list_file);
  Require(seven_zip >= 0 && seven_zip <= bare);
  Require(ex::SevenZipListedCount(list_file + "\n----------\nPath = X\n") >= seven_zip + 1);
  if (const std::optional<int> arj = ex::ArjListedCount(list_file)) Require(*arj >= 0);
  Require(ex::ArjListedCount(list_file + "\n     3 files\n") == 3);
  return 0;
}
