// KELVANE, the door: builds the host the door runs on, wires the
// subsystems into the session and runs it. The exit code goes to the BBS.
#include <string>
#include <vector>

#include "door/lister/area_selection.h"
#include "door/lister/lister_wiring.h"
#include "door/search/searches.h"
#include "door/session/door_host.h"
#include "door/session/door_run.h"
#include "door/session/door_session.h"
#include "door/session/program_paths.h"

namespace {

// The subsystems' parts of the main sequence. Each run mode is filled in by
// the subsystem that owns it; a mode without a handler does nothing.
void WireSubsystems(kelvane::DoorSession& door) {
  kelvane::WireLister(door);
  kelvane::WireSearches(door);
  kelvane::WireAreaSelection(door);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  // The host is chosen from the switches before the door reads them itself,
  // so that the sysop's terminal shows even the earliest end.
  kelvane::RealDoorHost host(words);
  kelvane::DoorSession door(host.services(), std::move(words));
  host.ShowScreen(door.screen);
  door.host = host.services();
  door.paths = kelvane::ProgramPathsFromHost();
  WireSubsystems(door);
  const int code = kelvane::RunDoor(door);
  host.Close();
  return code;
}
