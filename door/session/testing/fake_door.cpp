/*
 * Drives a door under test without real time: the link's waits and the delay's sleeps call back
 * into OnWait, which runs at most one queued idle action and then moves the ticks on unless time
 * is frozen. Reading what was sent goes the other way, as the link first has the door flush. The
 * constructor connects these callbacks.
 */
#include "door/session/testing/fake_door.h"

#include "door/session/door_end.h"
#include "door/session/status_line.h"
#include "door/session/terminal_output.h"
#include "door/session/time_guard.h"

namespace kelvane::testing {

std::string FakeLink::Sent() const {
  if (before_reading) before_reading();
  return Delivered();
}

std::string FakeLink::Delivered() const {
  std::string all;
  for (const std::string& s : sends_) all += s;
  return all;
}

void FakeLink::Open() {
  ++operations_;
  ++open_calls_;
}

void FakeLink::Close() {
  ++operations_;
  ++close_calls_;
}

platform::SendOutcome FakeLink::Send(std::string_view bytes, const platform::SendWaitCheck& keep_waiting) {
  ++operations_;
  // The carrier is tested again after each wait because on_wait can run an idle action that hangs
  // up or ends the stall.
  while (carrier_ && stalled_) {
    if (!keep_waiting || !keep_waiting()) return platform::SendOutcome::kGivenUp;
    ++stalled_waits_;
    if (on_wait) on_wait(platform::kSendWaitSliceMs);
  }
  if (!carrier_) return platform::SendOutcome::kHungUp;
  if (keep_sends_) sends_.emplace_back(bytes);
  ++counters_.write_calls;
  counters_.bytes_sent += bytes.size();
  // The send that counts down to 0 still succeeds and only later ones find the line dead; the
  // initial -1 never drops it.
  if (sends_until_drop_ > 0 && --sends_until_drop_ == 0) carrier_ = false;
  return platform::SendOutcome::kSent;
}

bool FakeLink::ByteWaiting() {
  ++operations_;
  return carrier_ && input_pos_ < input_.size();
}

bool FakeLink::WaitForByte(int timeout_ms) {
  ++operations_;
  if (carrier_ && input_pos_ < input_.size()) return true;
  if (on_wait) on_wait(timeout_ms);
  // on_wait may have typed a byte or hung up, so the answer is worked out anew.
  return carrier_ && input_pos_ < input_.size();
}

std::uint8_t FakeLink::ReceiveByte() {
  ++operations_;
  if (!carrier_ || input_pos_ >= input_.size()) return 0;
  return static_cast<std::uint8_t>(input_[input_pos_++]);
}

bool FakeLink::CarrierPresent() {
  ++operations_;
  return carrier_;
}

std::string FakeLog::Text() const {
  std::string all;
  for (const std::string& line : lines_) all += line;
  return all;
}

FakeDoor::FakeDoor(std::vector<std::string> words)
    : door(DoorHost{&link, &keyboard, nullptr, &ticks, &delay, -1, &spawner}, std::move(words)) {
  door.host.log = &log;
  link.on_wait = [this](int timeout_ms) { OnWait(static_cast<std::uint32_t>(timeout_ms)); };
  // A test that reads what was sent sees what the door collected too; a
  // hang-up that flush finds ends nothing here: the door's next flush ends it.
  link.before_reading = [this] {
    try {
      FlushRemote(door);
    } catch (const DoorEnd&) {
    }
  };
  delay.on_sleep = [this](std::uint32_t ms) { OnWait(ms); };
}

void FakeDoor::PassTime(std::uint32_t ms) {
  // Fractions carry over between waits: at 18.2 ticks a second 50 ms hold 0.91 tick and move
  // nothing; the next 50 ms make 1.82, so one tick passes and 0.82 stays.
  pending_ticks_ += ms * platform::kTicksPerSecond / 1000.0;
  const auto whole = static_cast<std::uint32_t>(pending_ticks_);
  pending_ticks_ -= whole;
  ticks.Advance(whole);
}

void FakeDoor::OnWait(std::uint32_t ms) {
  // Only a wait with nothing to read is idle; a pause with a key already
  // waiting is not.
  const bool nothing_to_read = !keyboard.KeyWaiting() && !(door.remote() && link.HasInput());
  if (nothing_to_read && !idle_actions_.empty()) {
    std::function<void()> action = std::move(idle_actions_.front());
    // Taken off the queue before it runs, so that an action which itself waits cannot start itself
    // again.
    idle_actions_.pop_front();
    action();
  }
  if (!time_frozen_) PassTime(ms);
}

void FakeDoor::StartSession(bool local, const ExitInfo& record) {
  door.switches.local_mode = local;
  door.exit_info = record;
  door.setting_up = true;
  if (!local) link.Open();
  door.screen.SetWindow(1, 1, platform::kScreenColumns, platform::kScreenRows - 1);
  DrawStatusLine(door);
  StartTimeCounters(door);
  [[maybe_unused]] const int installed = InstallTimer(door);
  door.setting_up = false;
}

void FakeDoor::StartSession(bool local) {
  StartSession(local, ExitInfo::LocalDefaults());
}

std::optional<int> EndCode(const std::function<void()>& piece) {
  try {
    piece();
  } catch (const DoorEnd& end) {
    // Only DoorEnd is caught; other exceptions reach the test. An end with code 0 stays distinct
    // from a normal return, which gives nullopt.
    return end.code;
  }
  return std::nullopt;
}

}  // namespace kelvane::testing
