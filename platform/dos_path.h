// DOS paths on the host.
//
// Inside the programs every path is a DOS-form string, built the way a DOS
// program builds it ("C:\RA\" + "FILES.RA"). ResolveDosPath turns such a
// string into a host path at the moment a file is opened, created, renamed or
// deleted:
//   - "\" and "/" both separate components;
//   - "X:" at the start names a drive, mapped to a host directory by the
//     program's DriveMap (platform/drive_map.h, read from KELVANE_DRIVE_X at
//     start); a path on an unmapped drive fails like a missing path; ".."
//     never climbs above a drive's root;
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
//
// Each function that looks at drives takes the DriveMap to use; the form
// without one uses the program's own (ProgramDrives).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/drive_map.h"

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

ResolvedPath ResolveDosPath(const DriveMap& drives, std::string_view dos_path, PathUse use = PathUse::kExisting);
ResolvedPath ResolveDosPath(std::string_view dos_path, PathUse use = PathUse::kExisting);

// The host path a DOS path names when each of its components exists under
// its exact name, without looking whether they do; nothing for a path on an
// unmapped drive, an empty one, or one with "." or "..". Opening it directly
// saves the lookup of ResolveDosPath when the names match exactly, as they
// do on a board kept in one case; when the open finds nothing there,
// ResolveDosPath has the answer.
std::optional<std::string> ExactHostPath(const DriveMap& drives, std::string_view dos_path);
std::optional<std::string> ExactHostPath(std::string_view dos_path);

// The BBS's drop file `drop_name` in `dos_directory`. Of the regular files
// there whose names are drop_name but for the case of a to z, the one
// changed last is the BBS's: a case variant beside it was left by another
// program (an older door that made "EXITINFO.BBS" anew after a Linux BBS had
// taken its "exitinfo.bbs" away), and is older than what the BBS has just
// written. Of equal times the name first in byte order wins. `others` are
// the host paths of the variants passed over. The path's error is
// kFileNotFound when there is none, kPathNotFound when the directory is not
// there.
struct DropFile {
  ResolvedPath path;
  std::vector<std::string> others;
};
DropFile FindDropFile(const DriveMap& drives, std::string_view dos_directory, std::string_view drop_name);
DropFile FindDropFile(std::string_view dos_directory, std::string_view drop_name);

// The host path of the file `name` that the program itself keeps beside the
// drop file at `drop_host_path`: in its directory, lower case when the drop
// file's name has no capital letter, as given otherwise; and taken exactly
// so, since a case variant of it in the directory (left by an older
// program) is not the file the BBS reads.
std::string BesideDropFile(std::string_view drop_host_path, std::string_view name);

// The host path of the file `name` beside the drop file `drop_name` that
// FindDropFile finds in `dos_directory` (BesideDropFile). Without the drop
// file the rules above (PathUse::kCreate) apply.
ResolvedPath ResolveBesideDropFile(const DriveMap& drives, std::string_view dos_directory, std::string_view drop_name,
                                   std::string_view name);
ResolvedPath ResolveBesideDropFile(std::string_view dos_directory, std::string_view drop_name, std::string_view name);

// True when the path is relative to the current directory: it has neither a
// drive nor a leading separator (nor is it empty).
bool IsRelativeDosPath(std::string_view dos_path);

// A path as messages show it, in one form: with a drive it is a DOS path and
// every separator is "\"; without one it is a host path and every separator
// is "/", and its components that exist are named as they are on the host
// ("/SRV/BBS/RA\NODE1\kelvane.sock", the upper-cased system directory, is
// shown "/srv/bbs/ra/node1/kelvane.sock"); the rest stands as given.
std::string ShownPath(const DriveMap& drives, std::string_view dos_path);
std::string ShownPath(std::string_view dos_path);

// Where a path is on the host, for a message: a path on a mapped drive with
// the drive's host directory in place of "X:", a host path as it stands,
// each with its components named as ShownPath names them. Nothing for a
// path on an unmapped drive, or an empty one.
std::optional<std::string> HostFormOf(const DriveMap& drives, std::string_view dos_path);
std::optional<std::string> HostFormOf(std::string_view dos_path);

// The drive letter (upper case) of a path on an unmapped drive; nothing
// for a path on a mapped drive or without one.
std::optional<char> UnmappedDrive(const DriveMap& drives, std::string_view dos_path);
std::optional<char> UnmappedDrive(std::string_view dos_path);

// Whether two names are the same but for the case of a to z, the way a
// name is matched in a directory.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The file name part of a DOS path: everything after the last separator or drive colon.
std::string_view DosFileName(std::string_view dos_path);

// A host path in DOS form: "/" becomes "\" (the way the door sees its own
// executable's path).
std::string HostPathToDos(std::string_view host_path);

}  // namespace platform
