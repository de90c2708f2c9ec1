// RAR, the wrapper the door's "RAR E -y <archive> @<list>" finds first on
// its PATH: extracts the listed entries without their directories into the
// current directory.
//
// With unrar installed (it is not free software, so Debian's main archive
// lacks it) unrar e does the work, the names behind "--"; a name unrar
// would read as anything but itself (literal_names.h) is dropped, and so is
// one for which unrar's bare listing (unrar lb, the name given the same
// way) shows more than one entry (archiver_listings.h). Otherwise unar
// does: it has no way to leave directories out, so lsar lists the archive,
// each wanted entry is picked by name (lsar_index.h; none where the name
// stands for more than one entry) and unar extracts that index into a work
// directory of its own here; the one regular file it made there is then
// moved up beside it under the file name part of the name as stored (unar
// may have written the name in another character set), anything else
// (symlinks, more than one file) is left behind, and the work directory
// goes. Names of unknown encoding are read as CP437, the PC's code page, by
// both.
//
// Either way the archive goes to them under a name of the wrapper's own
// (archive_alias.h): unrar reads wildcards in the archive's name as well,
// and lsar and unar cannot start with an argument that is not UTF-8, such
// as an area file's name with CP437 letters.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archivers/archive_alias.h"
#include "archivers/archiver_args.h"
#include "archivers/archiver_listings.h"
#include "archivers/archiver_process.h"
#include "archivers/extracted_file.h"
#include "archivers/literal_names.h"
#include "archivers/lsar_index.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvane::archivers;

constexpr const char* kNameEncoding = "IBM437";

// Extracts one entry by its index; how unar ended (none: not started).
std::optional<platform::ChildResult> ExtractIndex(const ArchiveAlias& archive, long index, const std::string& name) {
  char work_template[] = "./.unar-XXXXXX";
  if (mkdtemp(work_template) == nullptr) return std::nullopt;
  const fs::path work(work_template);
  const std::optional<platform::ChildResult> status =
      RunProgram({"unar", "-q", "-f", "-D", "-nr", "-e", kNameEncoding, "-o", work.string(), "-i", archive.path(),
                  std::to_string(index)},
                 archive.descriptor());
  MoveExtractedFileUp(work, FileNamePart(name));
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return status;
}

// Ends the wrapper the way the archiver ended, or with `exit_code` where
// none ran, the archive's alias removed first.
[[noreturn]] void End(ArchiveAlias& archive, const std::optional<platform::ChildResult>& ended, int exit_code = 0) {
  archive.Remove();
  if (exit_code != 0) std::_Exit(exit_code);
  EndLike(ended);
}

[[noreturn]] void ExtractWithUnar(ArchiveAlias& archive, const ArchiverArgs& args) {
  const std::optional<std::string> json =
      CaptureOutput({"lsar", "-e", kNameEncoding, "-ja", archive.path()}, archive.descriptor());
  const std::optional<std::vector<LsarEntry>> entries = json ? ParseLsarJson(*json) : std::nullopt;
  if (!entries) End(archive, std::nullopt, 1);
  std::optional<platform::ChildResult> status;
  bool extracted = false;
  for (const std::string& name : args.names) {
    const std::optional<long> index = FindLsarIndex(*entries, name);
    if (!index) continue;
    status = ExtractIndex(archive, *index, name);
    extracted = true;
    // A limit that stopped unar ends the wrapper the same way at once.
    if (!status || !status->Succeeded()) End(archive, status);
  }
  End(archive, status, extracted ? 0 : 1);
}

// Whether unrar lists exactly one entry of the archive for the name.
bool UnrarListsOneEntry(const ArchiveAlias& archive, const std::string& name) {
  const std::optional<ProgramOutput> listing =
      RunForOutput({"unrar", "lb", "--", archive.path(), name}, archive.descriptor());
  return listing && listing->exit_code == 0 && BareListedCount(listing->text) == 1;
}

[[noreturn]] void ExtractWithUnrar(ArchiveAlias& archive, const ArchiverArgs& args) {
  std::vector<std::string> unrar{"unrar", "e", "-y", "-o+", "--", archive.path()};
  const std::size_t fixed_words = unrar.size();
  for (const std::string& name : args.names) {
    if (UnrarReadsLiterally(name) && UnrarListsOneEntry(archive, name)) unrar.push_back(name);
  }
  if (unrar.size() == fixed_words) End(archive, std::nullopt, 1);
  End(archive, RunProgram(unrar, archive.descriptor()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  const std::optional<ArchiverArgs> args = ReadArchiverArgs(words, /*with_command=*/true, '@');
  if (!args || args->command != "E" || args->names.empty()) return 2;
  std::optional<ArchiveAlias> archive = ArchiveAlias::Make(args->archive, ".RAR");
  if (!archive) return 1;
  if (OnPath("unrar")) ExtractWithUnrar(*archive, *args);
  ExtractWithUnar(*archive, *args);
}
