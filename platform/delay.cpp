/*
 * Blocks the calling thread for ms divided by speed_factor_, fractions of a millisecond included.
 */
#include "platform/delay.h"

#include <chrono>
#include <thread>

namespace platform {

void RealDelay::SleepMs(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms / speed_factor_));
}

}  // namespace platform
