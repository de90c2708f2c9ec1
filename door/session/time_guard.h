// The caller's time: the timer-tick handler and the time limit.
//
// The tick handler counts ticks since GetKey began to wait (inactivity) and
// since the last door minute. A door minute is 1021 ticks (about 56
// seconds). At each door minute the caller's used minutes go up and the
// minutes left go down; once the used minutes reach the minutes left at the
// start, the handler records that the limit is reached, and the minutes
// stop there. No counter wraps: the minutes left stop at 0, the used minutes
// at the ends of their signed range. Like an interrupt
// handler it does nothing else: the main flow ends the door with code 104 at
// its next key wait or output (CheckTimeLimit), through the same exit
// routine as every other end.
#pragma once

#include "door/session/door_session.h"

namespace kelvane {

inline constexpr std::uint16_t kTicksPerDoorMinute = 1021;

// One tick of the timer: only indivisible updates of the counters.
void TimerTick(TimeCounters& time);

// The sysop's PgUp and PgDn: a minute more or less for the caller, and the
// door minute starts again.
void GiveMinute(TimeCounters& time);
void TakeMinute(TimeCounters& time);

// The counters at the start of the time guard: the minutes from EXITINFO.BBS,
// MinuteTicks 0, StartMinutesLeft = MinutesLeft.
void StartTimeCounters(DoorSession& door);
// Copies the caller's minutes back into the EXITINFO.BBS record.
void StoreMinutes(DoorSession& door);

// The caller's minutes as they stand (from the counters once they are live).
std::int16_t MinutesUsed(const DoorSession& door);
std::uint16_t MinutesLeft(const DoorSession& door);

// Puts TimerTick on the tick source; RemoveTimer takes it off again (around
// child programs and at exit), after which no tick runs. Returns 0, or the
// error number when the tick source could not start (no thread to be had).
[[nodiscard]] int InstallTimer(DoorSession& door);
void RemoveTimer(DoorSession& door);

// Ends the door with code 104 when the tick handler found the limit reached.
void CheckTimeLimit(DoorSession& door);

}  // namespace kelvane
