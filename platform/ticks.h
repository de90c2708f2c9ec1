// The timer tick: the PC's periodic 18.2 Hz interrupt, on the host.
//
// A TickSource calls one installed handler at the tick rate, from its own
// thread, the way the timer interrupt calls its handler asynchronously to the
// program's one flow of control. Like an interrupt handler, the handler must
// only make indivisible updates (atomics) and never wait for the main flow.
// Removing the handler is real: when Remove returns no call is running and
// none will start, so state the handler touches may be read plainly.
//
// TimerTicks is the real source; ManualTicks lets tests tick by hand, with the
// handler called at once on the calling thread.
#pragma once

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

// The PC's timer rate: 1193182 Hz divided by 65536, about 18.2 ticks a second.
inline constexpr double kTicksPerSecond = 1193182.0 / 65536.0;

using TickHandler = std::function<void()>;

class TickSource {
 public:
  virtual ~TickSource() = default;
  // Starts calling handler on every tick; a handler installed before is
  // replaced. Returns 0, or the error number (EAGAIN: the system is out of
  // processes or threads) when the ticks could not be started; nothing is
  // installed then.
  [[nodiscard]] virtual int Install(TickHandler handler) = 0;
  // Stops the calls. Does nothing when no handler is installed.
  virtual void Remove() = 0;
  virtual bool installed() const = 0;
};

// Ticks from a thread of its own. speed_factor > 1 makes the ticks come that
// many times faster (for tests of the whole program only; see README).
class TimerTicks final : public TickSource {
 public:
  explicit TimerTicks(double speed_factor = 1.0);
  ~TimerTicks() override;
  TimerTicks(const TimerTicks&) = delete;
  TimerTicks& operator=(const TimerTicks&) = delete;

  [[nodiscard]] int Install(TickHandler handler) override;
  void Remove() override;
  bool installed() const override;

 private:
  void Run();

  double speed_factor_;
  TickHandler handler_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable stop_requested_;
  bool stopping_ = false;
};

class ManualTicks final : public TickSource {
 public:
  [[nodiscard]] int Install(TickHandler handler) override {
    if (fail_installs_ > 0) {
      --fail_installs_;
      return EAGAIN;
    }
    handler_ = std::move(handler);
    return 0;
  }
  // The next `count` installs fail as a tick source without a thread does.
  void FailInstalls(int count = 1) { fail_installs_ = count; }
  void Remove() override { handler_ = nullptr; }
  bool installed() const override { return static_cast<bool>(handler_); }

  // Delivers n ticks to the installed handler (none when it is removed).
  void Advance(std::uint32_t n = 1) {
    for (std::uint32_t i = 0; i < n && handler_; ++i) {
      handler_();
      ++delivered_;
    }
  }
  std::uint64_t delivered() const { return delivered_; }

 private:
  TickHandler handler_;
  std::uint64_t delivered_ = 0;
  int fail_installs_ = 0;
};

}  // namespace platform
