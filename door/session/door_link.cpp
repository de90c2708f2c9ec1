#include "door/session/door_link.h"

#include "base/cp437.h"
#include "door/session/door_end.h"
#include "door/session/key_input.h"
#include "door/session/status_line.h"
#include "door/session/time_guard.h"

namespace kelvane {

namespace {

// How long one wait for a byte lasts before the time limit is looked at again.
constexpr int kReceiveSliceMs = 20;

// Asked while a send waits for a caller who takes no bytes: the wait goes on
// only while the caller has time left, and never in the exit routine. The
// ticks go on meanwhile (the minutes and the inactivity), and the sysop's
// screen shows them.
bool KeepWaitingForLine(DoorSession& door) {
  if (door.exiting || door.time.limit_reached.load()) return false;
  if (door.host.stop_requested && door.host.stop_requested()) return false;
  DrawStatusLine(door);
  Present(door);
  return true;
}

}  // namespace

void OpenPort(DoorSession& door) {
  if (door.remote()) door.host.link->Open();
}

void ClosePort(DoorSession& door) {
  if (door.remote()) door.host.link->Close();
}

bool CarrierPresent(DoorSession& door) {
  return door.host.link != nullptr && door.host.link->CarrierPresent();
}

void CheckStopRequest(DoorSession& door) {
  if (!door.exiting && door.host.stop_requested && door.host.stop_requested()) EndDoor(kExitCarrierLost);
}

void CheckCarrier(DoorSession& door) {
  CheckStopRequest(door);
  if (door.switches.local_mode || door.setting_up) return;
  if (!CarrierPresent(door)) EndDoor(kExitCarrierLost);
}

void SendBytes(DoorSession& door, std::string_view bytes) {
  if (door.switches.local_mode || bytes.empty()) return;
  if (door.host.link != nullptr) {
    std::string utf8;
    if (door.switches.utf8) {
      utf8 = Cp437StreamToUtf8(bytes);
      bytes = utf8;
    }
    const platform::SendOutcome outcome = door.host.link->Send(bytes, [&door] { return KeepWaitingForLine(door); });
    if (outcome == platform::SendOutcome::kGivenUp && !door.exiting) CheckTimeLimit(door);
  }
  CheckCarrier(door);
}

bool RemoteKeyWaiting(DoorSession& door) {
  if (door.switches.local_mode) return false;
  const bool waiting = door.host.link != nullptr && door.host.link->ByteWaiting();
  CheckCarrier(door);
  return waiting;
}

std::uint8_t ReceiveByte(DoorSession& door) {
  if (door.switches.local_mode) return 0;
  while (!RemoteKeyWaiting(door)) {
    CheckTimeLimit(door);
    Present(door);
    if (door.host.link == nullptr) break;
    door.host.link->WaitForByte(kReceiveSliceMs);
  }
  const std::uint8_t byte = door.host.link != nullptr ? door.host.link->ReceiveByte() : 0;
  CheckCarrier(door);
  return byte;
}

}  // namespace kelvane
