// KELVANE, the door: builds the host the door runs on, wires the
// subsystems into the session and runs it. The exit code goes to the BBS.
#include "door/archive/viewer/viewer_wiring.h"
#include "door/lister/area_selection.h"
#include "door/lister/lister_wiring.h"
#include "door/search/searches.h"
#include "door/session/door_host.h"

namespace {

// The subsystems' parts of the main sequence. Each run mode is filled in by
// the subsystem that owns it; a mode without a handler does nothing.
void WireSubsystems(kelvane::DoorSession& door) {
  kelvane::WireLister(door);
  kelvane::WireSearches(door);
  kelvane::WireAreaSelection(door);
  kelvane::WireViewer(door);
}

}  // namespace

int main(int argc, char** argv) {
  return kelvane::RunDoorOnRealHost(argc, argv, WireSubsystems);
}
