// ExtractEntry: one entry of a ZIP, ARJ, RAR or 7z archive extracted with the
// matching archiver into the node's extraction directory.
//
// The entry's name goes into the list file EXTRACT.LST in the session
// directory (one
// line, the name as stored, ended by CR LF), and the archiver runs through
// the interpreter with one of
//   ARJ E -y <archive> !<list file>
//   PKUNZIP -o <archive> @<list file>
//   RAR E -y <archive> @<list file>
//   7Z E -y <archive> @<list file>
// (host paths, quoted for the shell; the names ARJ, PKUNZIP, RAR and 7Z are the
// wrappers of archivers/, first on the archiver's PATH). The
// archivers extract without directories, so the file looked for is the
// entry's name behind its last "/" or "\". While the archiver runs the
// local screen is blank and the caller's screen is left as it is; both are
// as before afterwards, and the list file is gone.
//
// An uploader's names cannot reach further than that one line: a name with
// a control character (CR and LF among them, which would add a name) is
// never written, nor one whose file name part is empty, "." or "..", nor
// one the archiver would take for another entry of the archive as well
// (archiver_matching.h), whose file would then stand in its place. What
// the archiver leaves is accepted only as a regular file (extraction_dir.h)
// smaller than the file-size limit; an extraction stopped by a limit counts
// as failed, and what it left is deleted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/archive/archive.h"
#include "door/session/door_session.h"
#include "platform/dos_path.h"

namespace kelvane {

// EXTRACT.LST in the session directory, in the case of the EXITINFO.BBS
// there (door/session/session_files.h).
platform::ResolvedPath ListFilePath(const DoorSession& door);

// The command for an extractor kind on host paths, quoted for `interpreter`
// (QuoteForInterpreter); none for the kinds without an extractor (ARC, LHA
// and the base type).
std::optional<std::string> ArchiverCommand(std::string_view interpreter, ExtractorKind kind,
                                           std::string_view archive_host_path, std::string_view list_host_path);

// Extracts one entry into the extraction directory of a nesting level and
// returns the path by which the door opens the file it gave (through the
// directory's descriptor, extraction_dir.h); none when nothing acceptable
// was extracted. The door ends with "Could not change to temporary
// directory" when the directory cannot be made or entered.
std::optional<std::string> ExtractEntry(DoorSession& door, std::string_view archive_path, std::string_view entry_name,
                                        ExtractorKind kind, std::uint16_t level);

// Deletes what the extraction of a level left.
void DiscardExtraction(DoorSession& door, std::uint16_t level);

}  // namespace kelvane
