#include "platform/ticks.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace platform {

TimerTicks::TimerTicks(double speed_factor) : speed_factor_(speed_factor > 0 ? speed_factor : 1.0) {}

TimerTicks::~TimerTicks() {
  Remove();
}

int TimerTicks::Install(TickHandler handler) {
  Remove();
  handler_ = std::move(handler);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
  }
  // The tick thread takes no signals: SIGHUP and the like belong to the main
  // flow, whose blocking calls they interrupt.
  sigset_t all{};
  sigset_t previous{};
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  int error = 0;
  try {
    thread_ = std::thread(&TimerTicks::Run, this);
  } catch (const std::system_error& failure) {
    // No thread to be had (a process limit, no memory): the caller decides
    // what that means; the signal mask is put back all the same.
    error = failure.code().value() != 0 ? failure.code().value() : EAGAIN;
    handler_ = nullptr;
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

void TimerTicks::Remove() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_requested_.notify_all();
  thread_.join();
  handler_ = nullptr;
}

bool TimerTicks::installed() const {
  return thread_.joinable();
}

void TimerTicks::Run() {
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / (kTicksPerSecond * speed_factor_)));
  Clock::time_point next = Clock::now() + period;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (stop_requested_.wait_until(lock, next, [this] { return stopping_; })) return;
    lock.unlock();
    handler_();
    lock.lock();
    // Ticks missed while the machine was busy or suspended are not made up
    // for, as a timer interrupt that was not taken is gone.
    next += period;
    const Clock::time_point now = Clock::now();
    if (next + period < now) next = now + period;
  }
}

}  // namespace platform
