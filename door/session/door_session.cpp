#include "door/session/door_session.h"

#include <atomic>

namespace kelvane {

// What InitDoor sets up: no local mode, no SettingUp, no KeepPort, a record
// of zeros not loaded from a file, hooks that do nothing, no inactivity.
DoorSession::DoorSession(DoorHost host_services, std::vector<std::string> command_words)
    : host(host_services), words(std::move(command_words)) {}

std::size_t DoorSession::NextStateSlot() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1);
}

}  // namespace kelvane
