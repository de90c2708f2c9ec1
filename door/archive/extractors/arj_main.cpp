// ARJ, the wrapper the door's "ARJ E -y <archive> !<list>" finds first on
// its PATH: extracts the listed entries without their directories into the
// current directory with Debian's arj. The names go to arj in a list file of
// its own (one name a line) on its standard input: arj reads a word that
// starts with "!" as a list file even behind "--", so no name is ever put
// on its command line. A name arj would read as a wildcard pattern
// (literal_names.h) is dropped.
#include <string>
#include <vector>

#include "door/archive/extractors/archiver_args.h"
#include "door/archive/extractors/child_process.h"
#include "door/archive/extractors/literal_names.h"

int main(int argc, char** argv) {
  using namespace kelvane::extractors;
  const std::vector<std::string> words(argv + 1, argv + argc);
  std::optional<ArchiverArgs> args = ReadArchiverArgs(words, /*with_command=*/true, '!');
  if (args) KeepLiteralNames(args->names, ArjReadsLiterally);
  if (!args || args->command != "E" || args->names.empty()) return 2;
  std::string list;
  for (const std::string& name : args->names) list += name + "\n";
  EndLike(RunProgram({"arj", "e", "-y", NotAnOption(args->archive), "!/dev/stdin"}, list));
}
