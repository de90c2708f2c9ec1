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
#pragma once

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
