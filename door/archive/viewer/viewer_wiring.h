// The viewer's part of the door.
//
// WireViewer makes the archive readers' registry, reads the extraction
// settings from the environment (KELVANE_EXTRACT_LIMIT_MB, the largest file
// an archiver may write, in MiB, 64 unless set to 1 to 4096;
// KELVANE_EXTRACT_SECONDS, how long it may run, 60 unless set to 1 to
// 3600), binds VIEW's action, and links a step into the exit chain that
// removes whatever a view left when the door ends in the middle of one (a
// hang-up, the time limit): EXTRACT.LST, the screen files 1.KVL to 16.KVL
// and the node's extraction directory. A door killed on the way (kill -9)
// runs no exit routine, so the same is removed at the start of the next
// session of the node too, before anything else of the door's start.
#pragma once

#include "door/archive/viewer/archiver_run.h"
#include "door/session/door_session.h"

namespace kelvane {

void WireViewer(DoorSession& door);

// The settings as the environment gives them.
ExtractionSettings ExtractionSettingsFromEnvironment();

// The exit chain's step.
void RemoveViewerFiles(DoorSession& door);

// The start's step: what a door of this node may have left.
void RemoveLeftViewerFiles(DoorSession& door);

}  // namespace kelvane
