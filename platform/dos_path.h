// DOS paths on the host.
//
// Inside the programs every path is a DOS-form string, built the way a DOS
// program builds it ("C:\RA\" + "FILES.RA"). ResolveDosPath turns such a
// string into a host path at the moment a file is opened, created, renamed or
// deleted:
//   - "\" and "/" both separate components;
//   - "X:" at the start names a drive, mapped to a host directory by the
//     environment variable KELVANE_DRIVE_X; a path on an unmapped drive fails
//     like a missing path; ".." never climbs above a drive's root;
//   - without a drive the path is a host path: absolute when it starts with a
//     separator, else relative to the current directory;
//   - a component that does not exist under its exact name is matched without
//     regard to the case of a to z in its directory (boards copied from DOS
//     have upper-case names); an exact match wins, and of several case
//     variants the one first in byte order is taken;
//   - a name created new takes lower case when the names already in its
//     directory are all lower case (Linux BBSes keep their drop files so),
//     otherwise it is used as given.
//
// A file the program keeps beside a drop file of the BBS (TAGLIST.RA beside
// EXITINFO.BBS) is named by ResolveBesideDropFile instead: it takes the drop
// file's case, because the BBS looks for both in the same case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace platform {

enum class PathUse : unsigned char {
  kExisting,  // every component must exist
  kCreate,    // the directories must exist; the last component may be new
};

struct ResolvedPath {
  std::string host_path;
  DosError error = DosError::kNone;
  bool ok() const { return error == DosError::kNone; }
};

ResolvedPath ResolveDosPath(std::string_view dos_path, PathUse use = PathUse::kExisting);

// The host path a DOS path names when each of its components exists under
// its exact name, without looking whether they do; nothing for a path on an
// unmapped drive, an empty one, or one with "." or "..". Opening it directly
// saves the lookup of ResolveDosPath when the names match exactly, as they
// do on a board kept in one case; when the open finds nothing there,
// ResolveDosPath has the answer.
std::optional<std::string> ExactHostPath(std::string_view dos_path);

// The host path of the file `name` that the program itself reads and writes
// in `dos_directory` beside the drop file `drop_name` that the BBS wrote
// there. When the drop file is found (by the rules above), `name` takes its
// case: lower case when the drop file's name has no capital letter, as given
// otherwise; and it is taken exactly so, since a case variant of it in the
// directory (left by an older program) is not the file the BBS reads.
// Without the drop file the rules above (PathUse::kCreate) apply.
ResolvedPath ResolveBesideDropFile(std::string_view dos_directory, std::string_view drop_name, std::string_view name);

// True when the path is relative to the current directory: it has neither a
// drive nor a leading separator (nor is it empty).
bool IsRelativeDosPath(std::string_view dos_path);

// A path as messages show it, in one form: with a drive it is a DOS path and
// every separator is "\"; without one it is a host path and every separator
// is "/" ("/srv/bbs\NODE1\EXITINFO.BBS" is shown "/srv/bbs/NODE1/EXITINFO.BBS").
std::string ShownPath(std::string_view dos_path);

// The environment variable that maps a drive letter: KELVANE_DRIVE_C for c or C.
std::string DriveVariableName(char drive_letter);

// Whether two names are the same but for the case of a to z, the way a
// name is matched in a directory.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The file name part of a DOS path: everything after the last separator or drive colon.
std::string_view DosFileName(std::string_view dos_path);

// A host path in DOS form: "/" becomes "\" (the way the door sees its own
// executable's path).
std::string HostPathToDos(std::string_view host_path);

}  // namespace platform
