// The built-in viewer's program-wide state, in one place.
//
// One ViewerState lives in the session (door.State<ViewerState>(), or
// Viewer(door)) for the whole run. It holds the registry of archive readers
// (made once when the viewer is wired into the door; detection hands out its
// objects, none is made per archive) and what one VIEW action shares with
// the nested views it opens:
//   - ViewerDepth: 0 when VIEW starts, one more for each archive entry being
//     viewed inside another view. It numbers the screen files n.KVL and the
//     extraction levels; it never goes past kMaxViewerDepth, so an archive
//     holding itself over and over cannot nest the door without end;
//   - the text-shown flag: set when the last thing ViewFile showed used the
//     whole screen (a text, or "File not found ?!?" over a cleared screen),
//     cleared when it left an archive listing. VIEW reads it to decide
//     whether the whole list screen must be drawn again;
//   - the extraction settings: the limits an archiver runs under and where
//     the archiver wrappers are;
//   - the node's extraction directories, held by descriptor from the first
//     extraction to the end (extraction_dir.h).
#pragma once

#include <cstdint>

#include "door/archive/archive_registry.h"
#include "door/archive/viewer/archiver_run.h"
#include "door/archive/viewer/extraction_dir.h"
#include "door/session/door_session.h"

namespace kelvane {

// The deepest nesting of views: an entry of an archive at this depth is not
// extracted.
inline constexpr std::uint16_t kMaxViewerDepth = 16;

struct ViewerState {
  ArchiveRegistry registry = MakeStandardRegistry();
  std::uint16_t ViewerDepth = 0;
  bool TextShown = false;
  ExtractionSettings extraction;
  ExtractionDirs dirs;
  // Set by the first extraction: from then on the exit routine removes what
  // the viewer may have left.
  bool Extracted = false;
};

inline ViewerState& Viewer(DoorSession& door) {
  return door.State<ViewerState>();
}

}  // namespace kelvane
