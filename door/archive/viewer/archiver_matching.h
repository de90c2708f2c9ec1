// Which entries an archiver brings out for the name the door gives it.
//
// The extraction commands name one entry by its stored name, and the
// archiver extracts every entry that name matches, each without its
// directories into the same directory, the last one over the others. So
// the file left there is the chosen entry's only when the name matches that
// entry alone: an uploader who puts two entries of one name into an archive
// must not make the entry listed show the other one's contents. Each
// extractor kind compares names the way its archiver does ("\" and "/"
// alike throughout):
//   ZIP  unzip, given the pattern that matches the name exactly: the whole
//        stored name, case counting;
//   ARJ  arj: a name with a directory matches the whole stored name, one
//        without matches that file name in any directory; case counting;
//   RAR  unrar, or lsar and unar by entry number: the whole stored name,
//        as stored or with its bytes from 80h up read as CP437, without
//        regard to the case of a to z; a name without a directory also as
//        that file name in any directory, as unrar may take it;
//   7Z   7-Zip, given the name behind "--" with wildcards off: the whole
//        stored name, case counting.
// The wrappers check the same again in their archiver's own listing of
// what the name matches (archivers/archiver_listings.h), which reads the
// archive as the archiver does where the door's reader may see it
// otherwise, and which also knows the CP437 names unzip converts before it
// matches them. The check here stays for programs a sysop puts in the
// wrappers' place.
#pragma once

#include <string_view>

#include "door/archive/archive.h"
#include "door/archive/archive_registry.h"
#include "platform/drive_map.h"

namespace kelvane {

// Whether the archiver of `kind` would take `other` for `chosen`.
bool ArchiverTakesFor(ExtractorKind kind, std::string_view chosen, std::string_view other);

// Whether, of all entry headers of the archive at path, the archiver of
// `kind` takes exactly one for the name `chosen`; false too when the
// archive cannot be read. The path's drive letter resolves by `drives`.
bool ArchiverPicksOneEntry(const ArchiveRegistry& registry, const platform::DriveMap& drives,
                           std::string_view archive_path, std::string_view chosen, ExtractorKind kind);

}  // namespace kelvane
