#include "door/session/door_link.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "door/session/door_end.h"
#include "door/session/door_exit.h"
#include "door/session/session_info.h"
#include "door/session/terminal_output.h"
#include "door/session/testing/fake_door.h"
#include "door/session/time_guard.h"
#include "testsupport/host_files.h"
#include "testsupport/scripted_caller.h"
#include "testsupport/session_writer.h"

namespace kelvane {
namespace {

using testing::EndCode;
using testing::FakeDoor;

ExitInfo RecordWith(std::int16_t used, std::uint16_t left) {
  ExitInfo record;
  record.SetBaudRate(14400);
  record.SetMinutesUsed(used);
  record.SetMinutesLeft(left);
  return record;
}

// A caller who stops reading: the send waits while the minutes run, and
// what happens during the wait decides how the door goes on. A hang-up or a
// stop (the BBS resetting the node) ends the wait at the wait it came in,
// not at the limit.
TEST(StalledSend, TheCallersTimeAndLineDecideHowLongASendWaits) {
  struct Case {
    const char* name;
    std::function<void(FakeDoor&)> during_stall;  // run at the tenth wait
    std::optional<int> code;
    std::int16_t used;
    std::uint16_t left;
    std::optional<int> waits;  // the stalled waits made, when the stall ended the send
  };
  bool stop = false;  // what the host's stop request reports
  const std::vector<Case> cases = {
      {"the time limit passes", [](FakeDoor&) {}, kExitTimeLimit, 1, 0, std::nullopt},
      {"the caller hangs up", [](FakeDoor& f) { f.link.DropCarrier(); }, kExitCarrierLost, 0, 1, 10},
      {"the host is told to stop", [&stop](FakeDoor&) { stop = true; }, kExitCarrierLost, 0, 1, 10},
      {"the caller reads again", [](FakeDoor& f) { f.link.StallSends(false); }, std::nullopt, 0, 1, 10},
  };
  for (const Case& c : cases) {
    stop = false;
    FakeDoor fake;
    fake.StartSession(/*local=*/false, RecordWith(0, 1));
    fake.door.host.stop_requested = [&stop] { return stop; };
    fake.link.StallSends();
    for (int i = 1; i < 10; ++i) fake.WhenIdle([] {});
    fake.WhenIdle([&] { c.during_stall(fake); });
    EXPECT_EQ(EndCode([&] {
                SendRemote(fake.door, "screen");
                FlushRemote(fake.door);
              }),
              c.code)
        << c.name;
    EXPECT_EQ(MinutesUsed(fake.door), c.used) << c.name;
    EXPECT_EQ(MinutesLeft(fake.door), c.left) << c.name;
    EXPECT_EQ(fake.link.Sent(), c.code ? "" : "screen") << c.name;
    if (c.waits) {
      EXPECT_EQ(fake.link.stalled_waits(), *c.waits) << c.name;
    }
  }
}

// A door minute of waits of 50 ms; the ticks, inactivity included, go on
// all the while.
TEST(StalledSend, TheLimitEndsTheWaitAtTheDoorMinute) {
  FakeDoor fake;
  fake.StartSession(/*local=*/false, RecordWith(0, 1));
  fake.link.StallSends();
  EXPECT_EQ(EndCode([&] {
              WriteText(fake.door, "screen");
              FlushRemote(fake.door);
            }),
            kExitTimeLimit);
  const double waits_per_minute = kTicksPerDoorMinute / (platform::kTicksPerSecond * 0.05);
  EXPECT_NEAR(fake.link.stalled_waits(), waits_per_minute, 2);
  EXPECT_EQ(fake.door.time.inactivity_ticks.load(), kTicksPerDoorMinute);
}

// Nothing the exit routine sends waits for a caller who takes no bytes.
TEST(StalledSend, TheExitRoutineNeverWaits) {
  for (const int code : {kExitNormal, kExitCarrierLost, kExitTimeLimit, kExitFatalError}) {
    FakeDoor fake;
    fake.StartSession(/*local=*/false, RecordWith(0, 30));
    fake.link.StallSends();
    bool step_ran = false;
    AddExitStep(fake.door, [&](DoorSession& door) {
      WriteLine(door, "goodbye");
      step_ran = true;
    });
    EXPECT_EQ(DoorExit(fake.door, code), code);
    EXPECT_TRUE(step_ran) << code;
    EXPECT_EQ(fake.link.stalled_waits(), 0) << code;
  }
}

// The door's real socket link, its ticks moved on by hand: each time a
// send finds no room and asks whether to wait, a slice's worth of ticks
// passes first, so the minutes run exactly as far as the send waited.
class TickingLink final : public platform::CallerLink {
 public:
  TickingLink(platform::CallerLink& link, platform::ManualTicks& ticks, std::uint32_t ticks_per_wait)
      : link_(link), ticks_(ticks), ticks_per_wait_(ticks_per_wait) {}
  int waits() const { return waits_; }

  void Open() override { link_.Open(); }
  void Close() override { link_.Close(); }
  platform::SendOutcome Send(std::string_view bytes, const platform::SendWaitCheck& keep_waiting) override {
    return link_.Send(bytes, [&] {
      ++waits_;
      ticks_.Advance(ticks_per_wait_);
      return keep_waiting();
    });
  }
  bool ByteWaiting() override { return link_.ByteWaiting(); }
  bool WaitForByte(int timeout_ms) override { return link_.WaitForByte(timeout_ms); }
  std::uint8_t ReceiveByte() override { return link_.ReceiveByte(); }
  bool CarrierPresent() override { return link_.CarrierPresent(); }
  platform::LinkCounters counters() const override { return link_.counters(); }

 private:
  platform::CallerLink& link_;
  platform::ManualTicks& ticks_;
  std::uint32_t ticks_per_wait_;
  int waits_ = 0;
};

// On a real socket whose far end stops reading: the session starts a few
// ticks before the end of its only door minute and the door keeps sending.
// The kernel's buffers fill, the send waits for room, and the limit ends
// the wait at the tick it comes.
TEST(StalledSend, OnARealSocketTheLimitEndsAStalledSend) {
  int door_fd = -1;
  int caller_fd = -1;
  ASSERT_TRUE(testsupport::MakeSmallBufferTcpConnection(door_fd, caller_fd));
  testsupport::ScratchDir scratch("stalled-send");
  testsupport::ExitInfoSpec record;
  record.minutes_used = 0;
  record.minutes_left = 1;
  testsupport::WriteHostFile(scratch.path() / "EXITINFO.BBS", testsupport::EncodeExitInfo(record));

  auto socket_link = platform::MakeDescriptorLink(door_fd, door_fd, {});
  platform::ManualTicks ticks;
  constexpr std::uint32_t kTicksPerWait = 4;
  constexpr int kWaitsBeforeTheLimit = 3;
  TickingLink link(*socket_link, ticks, kTicksPerWait);
  testing::FakeDelay delay;
  DoorSession door(DoorHost{&link, nullptr, nullptr, &ticks, &delay, -1}, {"/H" + std::to_string(door_fd)});
  door.paths.SessionDir = scratch.path().string() + "/";
  ReadSessionInfo(door);
  door.time.minute_ticks.store(kTicksPerDoorMinute - kWaitsBeforeTheLimit * kTicksPerWait);

  const std::string page(2000, 'x');
  const std::optional<int> code = EndCode([&] {
    for (;;) WriteText(door, page);
  });
  EXPECT_EQ(code, kExitTimeLimit);
  EXPECT_EQ(link.waits(), kWaitsBeforeTheLimit) << "the limit came at the tick it was due";
  EXPECT_GT(link.counters().bytes_sent, 0u);

  EXPECT_EQ(DoorExit(door, *code), kExitTimeLimit);
  const testsupport::Bytes back = testsupport::ReadHostFile(scratch.path() / "EXITINFO.BBS");
  EXPECT_EQ(static_cast<std::int16_t>(testsupport::GetU16(back, 721)), 1);
  EXPECT_EQ(testsupport::GetU16(back, 1293), 0);
  ::close(caller_fd);
  ::close(door_fd);
}

}  // namespace
}  // namespace kelvane
