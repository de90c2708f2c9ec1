// kvprobe: the door's session on the real host with one test mode in place
// of the lister, for end-to-end tests of what the session does while it
// waits for keys (keys, line input, hang-up, time limit).
//
// LIST mode: clears the screen, writes "Probe ready" and then, for each key,
// "<code>"; the key i starts a line input at column 1, row 5 with the
// default "default" (at most 10 characters) and writes "Got: " and the
// result at row 6; the key q ends the mode. The closing stage writes "Bye".
#include <string>
#include <vector>

#include "base/text_helpers.h"
#include "door/session/door_host.h"
#include "door/session/door_session.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"

namespace {

void ProbeMode(kelvane::DoorSession& door) {
  kelvane::ClearScreen(door);
  kelvane::WriteLine(door, "Probe ready");
  for (;;) {
    const std::uint8_t key = kelvane::GetKey(door);
    if (key == 'q') return;
    if (key == 'i') {
      const std::string line = kelvane::InputLine(door, 1, 5, "default", 10);
      kelvane::WriteAt(door, 1, 6, "Got: " + line);
      kelvane::WriteLine(door, "");
    } else {
      kelvane::WriteText(door, "<" + kelvane::IntToStr(key) + ">");
    }
  }
}

// The probe mode in place of the lister, and a closing line to show the
// normal end.
void WireProbe(kelvane::DoorSession& door) {
  door.stages.modes[static_cast<std::size_t>(kelvane::RunMode::kList)] = ProbeMode;
  door.stages.closing = [](kelvane::DoorSession& d) { kelvane::WriteLine(d, "Bye"); };
}

}  // namespace

int main(int argc, char** argv) {
  return kelvane::RunDoorOnRealHost(argc, argv, WireProbe);
}
