// The files the door itself keeps in the session directory: TAGLIST.RA,
// the archive viewer's EXTRACT.LST and its screen files n.KVL.
//
// The BBS looks for them in the case of its own drop file there: a Linux
// BBS that writes exitinfo.bbs reads taglist.ra, and a TAGLIST.RA beside
// it is never read (and, left behind, would hand the next caller this one's
// tags). So each of these names takes the case of the EXITINFO.BBS found in
// the session directory, lower case when that is exitinfo.bbs, and stands
// exactly so; without an EXITINFO.BBS there (a local session) the usual
// rules of new files apply (platform/dos_path.h).
#pragma once

#include <string_view>

#include "door/session/door_session.h"
#include "platform/dos_path.h"

namespace kelvane {

// The host path of the file `name` ("TAGLIST.RA", "EXTRACT.LST", "1.KVL") in
// the session directory `session_dir` (on `drives`), for reading, creating,
// replacing or deleting it with the platform's file operations that take a
// resolved path.
platform::ResolvedPath SessionFilePath(const platform::DriveMap& drives, std::string_view session_dir,
                                       std::string_view name);

// The same for the session being run: beside the EXITINFO.BBS it read, in
// its case, when it read one; else in the session directory as above.
platform::ResolvedPath SessionFilePath(const DoorSession& door, std::string_view name);

}  // namespace kelvane
