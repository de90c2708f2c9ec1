// PKUNZIP, the wrapper the door's "PKUNZIP -o <archive> @<list>" finds
// first on its PATH: extracts the listed entries without their directories
// into the current directory with Debian's unzip (-o -j). Each name goes to
// unzip as the pattern that matches only itself (unzip_pattern.h); with no
// name at all nothing is run, since unzip would then extract everything.
#include <string>
#include <vector>

#include "door/archive/extractors/archiver_args.h"
#include "door/archive/extractors/child_process.h"
#include "door/archive/extractors/unzip_pattern.h"

int main(int argc, char** argv) {
  using namespace kelvane::extractors;
  const std::vector<std::string> words(argv + 1, argv + argc);
  const std::optional<ArchiverArgs> args = ReadArchiverArgs(words, /*with_command=*/false, '@');
  if (!args || args->names.empty()) return 2;
  std::vector<std::string> unzip{"unzip", "-o", "-j", NotAnOption(args->archive)};
  for (const std::string& name : args->names) unzip.push_back(EscapeUnzipPattern(name));
  EndLike(RunProgram(unzip));
}
