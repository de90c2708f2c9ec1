// A door session on fakes, for tests of the session and of every subsystem
// built on it.
//
// FakeDoor holds a DoorSession whose host services are fakes: a caller's
// line that records each send and hands out typed bytes, a queue of sysop
// keys, ticks delivered by hand, a delay that returns at once and a
// spawner that runs no program, and a log that keeps its lines. Time passes only while the door waits:
// each wait for input or pause moves the ticks on at the PC's rate (18.2 a
// second), so time limits and idle tips come after the same number of waits
// every run; so does a send to a caller who stopped reading (StallSends),
// each time it waits. Actions queued with
// WhenIdle run, one per wait, when the door waits with nothing to read:
// that is how a test types the next key, hangs up or lets time pass at the
// moment the door asks for it.
//
// EndCode runs a piece of the door and reports the exit code when it ended
// the door (EndDoor, FatalError, carrier, time limit).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/session/door_session.h"
#include "platform/console/local_keyboard.h"
#include "platform/delay.h"
#include "platform/line_log.h"
#include "platform/link.h"
#include "platform/spawn.h"
#include "platform/ticks.h"

namespace kelvane::testing {

class FakeLink final : public platform::CallerLink {
 public:
  // Bytes from the caller, handed out in order.
  void Type(std::string_view bytes) { input_ += bytes; }
  // The caller hangs up now, or after `sends` more sends.
  void DropCarrier() { carrier_ = false; }
  void DropCarrierAfterSends(int sends) { sends_until_drop_ = sends; }
  // The caller stops reading (or reads again): a send takes nothing and
  // waits, one wait of the link's slice after each yes of its wait check.
  void StallSends(bool stalled = true) { stalled_ = stalled; }
  // How many waits stalled sends made so far.
  int stalled_waits() const { return stalled_waits_; }
  // Whether typed bytes are left (not counted as an operation).
  bool HasInput() const { return carrier_ && input_pos_ < input_.size(); }

  // What the door sent: one entry per Send (none once sends are not kept).
  // The door collects its output until a flush (FlushRemote); these first
  // hand over what it collected, through `before_reading`, so that a test
  // sees what the door drew.
  const std::vector<std::string>& sends() const {
    if (before_reading) before_reading();
    return sends_;
  }
  // Sends are counted only, not kept: for a run of many screens nobody reads.
  void ForgetSends() { keep_sends_ = false; }
  std::string Sent() const;
  void ClearSent() {
    if (before_reading) before_reading();
    sends_.clear();
  }
  // What reached the line so far, without a flush: what the caller has seen.
  std::string Delivered() const;
  // Set by FakeDoor: flushes what the door collected.
  std::function<void()> before_reading;
  // How many times any operation was called; 0 when the door never touched the line.
  int operations() const { return operations_; }
  int open_calls() const { return open_calls_; }
  int close_calls() const { return close_calls_; }

  // Called when the door waits for a byte and none is there.
  std::function<void(int timeout_ms)> on_wait;

  void Open() override;
  void Close() override;
  platform::SendOutcome Send(std::string_view bytes, const platform::SendWaitCheck& keep_waiting) override;
  bool ByteWaiting() override;
  bool WaitForByte(int timeout_ms) override;
  std::uint8_t ReceiveByte() override;
  bool CarrierPresent() override;
  platform::LinkCounters counters() const override { return counters_; }

 private:
  std::string input_;
  std::size_t input_pos_ = 0;
  bool carrier_ = true;
  int sends_until_drop_ = -1;
  bool stalled_ = false;
  int stalled_waits_ = 0;
  std::vector<std::string> sends_;
  bool keep_sends_ = true;
  int operations_ = 0;
  int open_calls_ = 0;
  int close_calls_ = 0;
  platform::LinkCounters counters_;
};

class FakeDelay final : public platform::Delay {
 public:
  void SleepMs(std::uint32_t ms) override {
    total_ms_ += ms;
    if (on_sleep) on_sleep(ms);
  }
  std::uint64_t total_ms() const { return total_ms_; }
  std::function<void(std::uint32_t ms)> on_sleep;

 private:
  std::uint64_t total_ms_ = 0;
};

// Runs no program: records each request and gives `result` for it. `during`
// runs in the child's place, to hang up, let time pass or write to the
// caller's screen the way a child would.
class FakeSpawner final : public platform::ChildSpawner {
 public:
  platform::ChildResult Run(const platform::ChildRequest& request) override {
    requests_.push_back(request);
    if (during) during(request);
    return result;
  }
  const std::vector<platform::ChildRequest>& requests() const { return requests_; }

  platform::ChildResult result{platform::ChildEnd::kExited};
  std::function<void(const platform::ChildRequest&)> during;

 private:
  std::vector<platform::ChildRequest> requests_;
};

// Keeps the lines the door logs, in order, as they would go to the file.
// With `fail` set every line is refused with `failure` as the reason.
class FakeLog final : public platform::LineLog {
 public:
  bool Append(std::string_view line, std::string& error) override {
    ++appends_;
    if (fail) {
      error = failure;
      return false;
    }
    lines_.emplace_back(line);
    return true;
  }
  std::string Where() const override { return "/fake/KELVANE.LOG"; }

  const std::vector<std::string>& lines() const { return lines_; }
  // All lines in one text.
  std::string Text() const;
  // How many lines the door tried to write, refused ones included.
  int appends() const { return appends_; }

  bool fail = false;
  std::string failure = "No space left on device";

 private:
  std::vector<std::string> lines_;
  int appends_ = 0;
};

class FakeDoor {
 public:
  explicit FakeDoor(std::vector<std::string> words = {});
  FakeDoor(const FakeDoor&) = delete;
  FakeDoor& operator=(const FakeDoor&) = delete;

  FakeLink link;
  platform::QueuedKeyboard keyboard;
  platform::ManualTicks ticks;
  FakeDelay delay;
  FakeSpawner spawner;
  FakeLog log;
  DoorSession door;

  // Runs `action` at a later wait with nothing to read (one action per wait).
  void WhenIdle(std::function<void()> action) { idle_actions_.push_back(std::move(action)); }
  std::size_t idle_actions_left() const { return idle_actions_.size(); }
  // Stops moving the ticks on while the door waits.
  void FreezeTime() { time_frozen_ = true; }

  // The session as ReadSessionInfo leaves it, without reading any file: the
  // record (the local defaults unless given), local or remote, the line
  // opened, output confined to rows 1 to 24, status line, time counters and
  // the tick handler installed.
  void StartSession(bool local, const ExitInfo& record);
  void StartSession(bool local = false);

  // Advances the ticks by the number that `ms` milliseconds hold.
  void PassTime(std::uint32_t ms);

 private:
  void OnWait(std::uint32_t ms);

  std::deque<std::function<void()>> idle_actions_;
  double pending_ticks_ = 0;
  bool time_frozen_ = false;
};

// Runs `piece`; the exit code when it ended the door, nothing when it returned.
std::optional<int> EndCode(const std::function<void()>& piece);

}  // namespace kelvane::testing
