// ARJ, the wrapper the door's "ARJ E -y <archive> !<list>" finds first on
// its PATH: extracts the listed entries without their directories into the
// current directory with Debian's arj. The names go to arj in a list file of
// its own (one name a line) on its standard input: arj reads a word that
// starts with "!" as a list file even behind "--", so no name is ever put
// on its command line. A name arj would read as a wildcard pattern
// (literal_names.h) is dropped, and so is one for which arj, given it the
// same way, lists more than one entry (archiver_listings.h): a name
// without a directory matches that file name in every directory. The
// archive goes to arj under a name of the wrapper's own (archive_alias.h),
// since arj reads wildcards in the archive's name too and adds ".arj" to a
// name without an extension.
#include <string>
#include <vector>

#include "archivers/archive_alias.h"
#include "archivers/archiver_args.h"
#include "archivers/archiver_listings.h"
#include "archivers/archiver_process.h"
#include "archivers/literal_names.h"

namespace {

using namespace kelvane::archivers;

constexpr const char* kListOnStdin = "!/dev/stdin";

// Whether arj lists exactly one entry of the archive for the name.
bool ArjListsOneEntry(const ArchiveAlias& archive, const std::string& name) {
  const std::optional<ProgramOutput> listing =
      RunForOutput({"arj", "l", "-y", archive.path(), kListOnStdin}, archive.descriptor(), name + "\n");
  return listing && listing->exit_code == 0 && ArjListedCount(listing->text) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  std::optional<ArchiverArgs> args = ReadArchiverArgs(words, /*with_command=*/true, '!');
  if (args) KeepLiteralNames(args->names, ArjReadsLiterally);
  if (!args || args->command != "E" || args->names.empty()) return 2;
  std::optional<ArchiveAlias> archive = ArchiveAlias::Make(args->archive, ".ARJ");
  if (!archive) return 1;
  std::string list;
  for (const std::string& name : args->names) {
    if (ArjListsOneEntry(*archive, name)) list += name + "\n";
  }
  if (list.empty()) return 1;
  const std::optional<platform::ChildResult> status =
      RunProgram({"arj", "e", "-y", archive->path(), kListOnStdin}, archive->descriptor(), list);
  archive->Remove();
  EndLike(status);
}
