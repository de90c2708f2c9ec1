// 7Z, the wrapper the door's "7Z E -y <archive> @<list>" finds first on
// its PATH: extracts the listed entries without their directories into the
// current directory with Debian's 7-Zip (7zz of the 7zip package, else 7z
// of p7zip-full).
//
// Each name goes to 7-Zip behind "--" and with -spd, so it is read as
// nothing but an entry's whole path: no wildcard, no list file, no switch.
// The same holds for the archive's own name, which 7-Zip, unlike the other
// archivers (archive_alias.h), reads as that one file's name as it stands.
// 7-Zip then matches it against the paths as stored, case included; a
// name for which it lists (7zz l -slt, the name given the same way) more
// than one entry, as two entries of one path, is not extracted
// (archiver_listings.h). It extracts into a work directory of its own
// here; the one regular file it made there is moved up beside it under the
// file name part of the name, anything else (a directory's contents,
// symlinks, more than one file) is left behind, and the work directory
// goes. Names are UTF-8 on both sides: 7-Zip runs in the C.UTF-8 locale.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "archivers/archiver_args.h"
#include "archivers/archiver_listings.h"
#include "archivers/archiver_process.h"
#include "archivers/extracted_file.h"

namespace {

namespace fs = std::filesystem;
using namespace kelvane::archivers;

// Whether 7-Zip lists exactly one entry of the archive for the name.
bool SevenZipListsOneEntry(const std::string& program, const std::string& archive, const std::string& name) {
  const std::optional<ProgramOutput> listing = RunForOutput({program, "l", "-slt", "-spd", "--", archive, name});
  return listing && listing->exit_code == 0 && SevenZipListedCount(listing->text) == 1;
}

std::optional<platform::ChildResult> ExtractName(const std::string& program, const std::string& archive,
                                                 const std::string& name) {
  char work_template[] = "./.7z-XXXXXX";
  if (mkdtemp(work_template) == nullptr) return std::nullopt;
  const fs::path work(work_template);
  const std::optional<platform::ChildResult> status =
      RunProgram({program, "e", "-y", "-bd", "-spd", "-o" + work.string(), "--", archive, name});
  // What a 7-Zip stopped by a limit or failing left stays behind.
  if (status && status->Succeeded()) MoveExtractedFileUp(work, FileNamePart(name));
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  const std::optional<ArchiverArgs> args = ReadArchiverArgs(words, /*with_command=*/true, '@');
  if (!args || args->command != "E" || args->names.empty()) return 2;
  const std::string program = OnPath("7zz") ? "7zz" : "7z";
  setenv("LC_ALL", "C.UTF-8", 1);
  const std::string archive = NotAnOption(args->archive);
  std::optional<platform::ChildResult> status;
  for (const std::string& name : args->names) {
    if (!SevenZipListsOneEntry(program, archive, name)) continue;
    status = ExtractName(program, archive, name);
    // A limit that stopped 7-Zip ends the wrapper the same way at once.
    if (!status || !status->Succeeded()) EndLike(status);
  }
  if (!status) return 1;
  EndLike(status);
}
