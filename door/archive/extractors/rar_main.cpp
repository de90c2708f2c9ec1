// RAR, the wrapper the door's "RAR E -y <archive> @<list>" finds first on
// its PATH: extracts the listed entries without their directories into the
// current directory.
//
// With unrar installed (it is not free software, so Debian's main archive
// lacks it) unrar e does the work, the names behind "--"; a name unrar
// would read as anything but itself (literal_names.h) is dropped. Otherwise unar
// does: it has no way to leave directories out and reads a leading "-" as an
// option, so lsar lists the archive, the wanted entries are picked by name
// (lsar_index.h) and unar extracts those indexes into a work directory of
// its own here; every regular file it made is then moved up beside it under
// its own name (symlinks and the rest are left behind), and the work
// directory goes.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "door/archive/extractors/archiver_args.h"
#include "door/archive/extractors/child_process.h"
#include "door/archive/extractors/literal_names.h"
#include "door/archive/extractors/lsar_index.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvane::extractors;

// Moves the regular files below `work` into the current directory.
void MoveFilesUp(const fs::path& work) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(work, error), end; !error && it != end; it.increment(error)) {
    std::error_code status_error;
    if (!fs::is_regular_file(it->symlink_status(status_error))) continue;
    std::error_code ignored;
    fs::rename(it->path(), fs::path(".") / it->path().filename(), ignored);
  }
}

[[noreturn]] void ExtractWithUnar(const ArchiverArgs& args) {
  const std::string archive = NotAnOption(args.archive);
  const std::optional<std::string> json = CaptureOutput({"lsar", "-ja", archive});
  if (!json) std::_Exit(1);
  const std::optional<std::vector<LsarEntry>> entries = ParseLsarJson(*json);
  if (!entries) std::_Exit(1);
  std::vector<std::string> unar{"unar", "-q", "-f", "-D", "-nr", "-o", "", "-i", archive};
  for (const std::string& name : args.names) {
    if (const std::optional<long> index = FindLsarIndex(*entries, name)) unar.push_back(std::to_string(*index));
  }
  if (unar.size() == 9) std::_Exit(1);

  char work_template[] = "./.unar-XXXXXX";
  if (mkdtemp(work_template) == nullptr) std::_Exit(1);
  const fs::path work(work_template);
  unar[6] = work.string();
  const std::optional<int> status = RunProgram(unar);
  MoveFilesUp(work);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  EndLike(status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  const std::optional<ArchiverArgs> args = ReadArchiverArgs(words, /*with_command=*/true, '@');
  if (!args || args->command != "E" || args->names.empty()) return 2;
  if (OnPath("unrar")) {
    std::vector<std::string> names = args->names;
    KeepLiteralNames(names, UnrarReadsLiterally);
    if (names.empty()) return 2;
    std::vector<std::string> unrar{"unrar", "e", "-y", "-o+", "--", NotAnOption(args->archive)};
    unrar.insert(unrar.end(), names.begin(), names.end());
    EndLike(RunProgram(unrar));
  }
  ExtractWithUnar(*args);
}
