#include "door/session/time_guard.h"

#include <algorithm>
#include <limits>

#include "door/session/door_end.h"

namespace kelvane {

namespace {

// Moves a minute counter by one, stopping at the ends of its range instead of
// wrapping (the minutes left never go below 0); one indivisible update.
// Returns the new value.
template <typename T>
T StepWithinRange(std::atomic<T>& counter, int step) {
  T value = counter.load();
  T next = value;
  do {
    const int wanted = static_cast<int>(value) + step;
    next = static_cast<T>(std::clamp<int>(wanted, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  } while (!counter.compare_exchange_weak(value, next));
  return next;
}

}  // namespace

void TimerTick(TimeCounters& time) {
  time.inactivity_ticks.fetch_add(1);
  time.elapsed_ticks.fetch_add(1);
  // The minutes stop at the limit: however long the door takes to end from
  // here (a caller who stopped reading), the BBS gets these figures back.
  if (time.limit_reached.load()) return;
  if (time.minute_ticks.fetch_add(1) + 1 > kTicksPerDoorMinute - 1) {
    time.minute_ticks.store(0);
    const std::int16_t used = StepWithinRange(time.minutes_used, +1);
    StepWithinRange(time.minutes_left, -1);
    if (used >= static_cast<std::int32_t>(time.start_minutes_left)) time.limit_reached.store(true);
  }
}

void GiveMinute(TimeCounters& time) {
  StepWithinRange(time.minutes_left, +1);
  StepWithinRange(time.minutes_used, -1);
  time.minute_ticks.store(0);
}

void TakeMinute(TimeCounters& time) {
  StepWithinRange(time.minutes_used, +1);
  StepWithinRange(time.minutes_left, -1);
  time.minute_ticks.store(0);
}

void StartTimeCounters(DoorSession& door) {
  TimeCounters& time = door.time;
  time.minute_ticks.store(0);
  time.inactivity_ticks.store(0);
  time.minutes_used.store(door.exit_info.MinutesUsed());
  time.minutes_left.store(door.exit_info.MinutesLeft());
  time.start_minutes_left = door.exit_info.MinutesLeft();
  time.limit_reached.store(false);
  time.live = true;
}

void StoreMinutes(DoorSession& door) {
  if (!door.time.live) return;
  door.exit_info.SetMinutesUsed(door.time.minutes_used.load());
  door.exit_info.SetMinutesLeft(door.time.minutes_left.load());
}

std::int16_t MinutesUsed(const DoorSession& door) {
  return door.time.live ? door.time.minutes_used.load() : door.exit_info.MinutesUsed();
}

std::uint16_t MinutesLeft(const DoorSession& door) {
  return door.time.live ? door.time.minutes_left.load() : door.exit_info.MinutesLeft();
}

int InstallTimer(DoorSession& door) {
  if (door.host.ticks == nullptr) return 0;
  TimeCounters* time = &door.time;
  return door.host.ticks->Install([time] { TimerTick(*time); });
}

void RemoveTimer(DoorSession& door) {
  if (door.host.ticks != nullptr) door.host.ticks->Remove();
}

void CheckTimeLimit(DoorSession& door) {
  if (door.time.limit_reached.load()) EndDoor(kExitTimeLimit);
}

}  // namespace kelvane
