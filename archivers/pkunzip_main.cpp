// PKUNZIP, the wrapper the door's "PKUNZIP -o <archive> @<list>" finds
// first on its PATH: extracts the listed entries without their directories
// into the current directory with Debian's unzip (-o -j). Each name goes to
// unzip as the pattern that matches only itself (unzip_pattern.h); with no
// name at all nothing is run, since unzip would then extract everything.
//
// Each name is first looked for in unzip's own listing (unzip -Z1), which
// reads the central directory as the extraction does: a name that stands
// for more than one entry there is not extracted (archiver_listings.h). A
// name with bytes from 80h up is listed by its loose pattern, since unzip
// may have converted it from the PC's code page, or listed the UTF-8 name
// of the entry's Unicode path field (which is also what it then matches
// when it extracts): the name listed is the one passed on, only when it
// stands for that one entry, and the file unzip writes under it is then
// renamed to the stored name's file part, the name the door looks for.
//
// unzip reads the archive's name as a wildcard pattern of archive names as
// well, with no escape that works there, so the archive goes to it under a
// name of the wrapper's own (archive_alias.h).
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "archivers/archive_alias.h"
#include "archivers/archiver_args.h"
#include "archivers/archiver_process.h"
#include "archivers/unzip_pattern.h"

namespace {

// unzip's exit code for warnings after which it went on, such as the bytes
// of a self-extracting program in front of the archive.
constexpr int kUnzipWarnings = 1;

}  // namespace

int main(int argc, char** argv) {
  using namespace kelvane::archivers;
  const std::vector<std::string> words(argv + 1, argv + argc);
  const std::optional<ArchiverArgs> args = ReadArchiverArgs(words, /*with_command=*/false, '@');
  if (!args || args->names.empty()) return 2;
  std::optional<ArchiveAlias> alias = ArchiveAlias::Make(args->archive, ".ZIP");
  if (!alias) return 1;
  const std::string& archive = alias->path();
  const int archive_fd = alias->descriptor();
  std::vector<std::string> unzip{"unzip", "-o", "-j", archive};
  const std::size_t fixed_words = unzip.size();
  std::vector<std::pair<std::string, std::string>> renames;  // the file as unzip writes it, as stored
  for (const std::string& name : args->names) {
    const std::string pattern = HoldsHighBytes(name) ? LooseUnzipPattern(name) : EscapeUnzipPattern(name);
    const std::optional<ProgramOutput> listing = RunForOutput({"unzip", "-Z1", archive, pattern}, archive_fd);
    if (!listing || listing->exit_code > kUnzipWarnings) continue;
    const std::optional<std::string> listed = PickListedName(listing->text, name);
    if (!listed) continue;
    unzip.push_back(EscapeUnzipPattern(*listed));
    renames.emplace_back(FileNamePart(*listed), FileNamePart(name));
  }
  if (unzip.size() == fixed_words) return 1;
  const std::optional<platform::ChildResult> status = RunProgram(unzip, archive_fd);
  alias->Remove();
  if (status && status->end == platform::ChildEnd::kExited) {
    for (const auto& [written, stored] : renames) {
      if (!written.empty() && !stored.empty() && written != stored) {
        std::rename(written.c_str(), stored.c_str());
      }
    }
  }
  EndLike(status);
}
