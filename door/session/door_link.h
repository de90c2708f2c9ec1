// The caller's line as the door uses it: the operations of the serial link
// with the local-mode rule and the carrier test after each.
//
// In local mode no operation touches the line. Outside it, every send,
// receive and peek is followed by CheckCarrier, which ends the door with
// code 101 once the line has dropped (not while SettingUp is on). A send
// hands a whole string to the line in one write; with the UTF8 switch the
// string's bytes of 80h and up go as the UTF-8 form of their CP437
// character, the rest as they are. When the caller takes no more bytes, the
// send waits for the line only while the caller has time left: the time
// limit passing during the wait ends the door with 104, the line going with
// 101. In the exit routine a send never waits: what the line does not take
// at once is dropped.
#pragma once

#include <cstdint>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

// Opens the line for the door (raw mode, telnet negotiation); nothing in
// local mode. The callers skip it when KeepPort is on.
void OpenPort(DoorSession& door);
// Gives the line back as it was found; nothing in local mode.
void ClosePort(DoorSession& door);

// Sends the bytes (in UTF-8 with the UTF8 switch), then tests the carrier;
// nothing in local mode. Ends the door with 104 when the time limit passes
// while the line takes nothing.
void SendBytes(DoorSession& door, std::string_view bytes);
// Takes one byte from the line, waiting for it (the time limit and the
// carrier are watched while it waits); 0 in local mode.
std::uint8_t ReceiveByte(DoorSession& door);
// True when a byte from the caller is waiting; false in local mode, without
// a carrier test.
bool RemoteKeyWaiting(DoorSession& door);
bool CarrierPresent(DoorSession& door);
// Ends the door with code 101 when the line has dropped, unless in local
// mode or SettingUp; and, in local mode too, when the host was told to stop
// (CheckStopRequest).
void CheckCarrier(DoorSession& door);
// Ends the door with code 101, the way a hang-up does, once the host was
// told to stop (a BBS resetting the node, a sysop's kill): the exit routine
// still writes EXITINFO.BBS back.
void CheckStopRequest(DoorSession& door);

}  // namespace kelvane
