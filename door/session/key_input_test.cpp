/*
 * Drives the door's key waiting and line input through a fake door whose caller link, sysop
 * keyboard and tick count the tests control. Input that should be there at the start is typed or
 * pushed before the call; what must come during a wait is queued with WhenIdle, whose actions run
 * one per wait in the order queued. GetKey returns only with a key or by ending the door, so a
 * sequence that makes no key is followed by a plain letter that does. Ends of the door are caught
 * with EndCode, and the line tests also check what was sent to the caller and what stands on the
 * local screen.
 */
#include "door/session/key_input.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/session/door_end.h"
#include "door/session/testing/fake_door.h"
#include "door/session/time_guard.h"

namespace kelvane {
namespace {

using platform::BiosKey;
using platform::ExtendedKey;
namespace scan = platform::scan;
using testing::EndCode;
using testing::FakeDoor;

class GetKeyTest : public ::testing::Test {
 protected:
  // A remote session, so that both the link and the keyboard are read; tests of local mode or of
  // another exit record start a FakeDoor of their own.
  void SetUp() override { fake_.StartSession(/*local=*/false); }
  DoorSession& door() { return fake_.door; }
  FakeDoor fake_;
};

// The trailing "n" in a case shows where a sequence ends: if its last bytes were left over, they
// would come out as keys before the n.
TEST_F(GetKeyTest, CallerBytesAndSequences) {
  struct Case {
    const char* name;
    std::string typed;
    std::vector<std::uint8_t> keys;
  };
  const std::vector<Case> cases = {
      {"a letter", "a", {'a'}},
      {"Enter and Backspace", "\r\b", {13, 8}},
      {"cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {200, 201, 203, 202}},
      {"application-mode cursor keys", "\x1bOB\x1bOA", {201, 200}},
      {"Ctrl-Up is Up, not the A of AREA", "\x1b[1;5An", {200, 'n'}},
      {"ESC and another letter: the letter is lost", "\x1bxn", {27, 'n'}},
      {"ESC [ and an unknown letter: no key", "\x1b[Zn", {'n'}},
      {"Linux console F1 to F5: no keys, not the A of AREA", "\x1b[[A\x1b[[En", {'n'}},
      {"PgUp, F5 and a cursor report: no keys", "\x1b[5~\x1b[15~\x1b[2;40Rn", {'n'}},
      {"ESC ESC: two Escs", "\x1b\x1bn", {27, 27}},
      {"high CP437 bytes pass", "\xE8\x81", {0xE8, 0x81}},
  };
  // Each case gets a fresh door, so a half-decoded sequence cannot leak into the next one. GetKey
  // is called just as often as keys are expected, and HasInput then shows that no byte was left on
  // the link.
  for (const Case& c : cases) {
    FakeDoor fake;
    fake.StartSession(false);
    fake.link.Type(c.typed);
    std::vector<std::uint8_t> got;
    for (std::size_t i = 0; i < c.keys.size(); ++i) got.push_back(GetKey(fake.door));
    EXPECT_EQ(got, c.keys) << c.name;
    EXPECT_FALSE(fake.link.HasInput()) << c.name;
  }
}

// An extended key without a meaning here still ends the wait, with 0, so callers of GetKey must be
// ready for a 0.
TEST_F(GetKeyTest, LocalKeys) {
  struct Case {
    const char* name;
    BiosKey key;
    std::uint8_t result;
  };
  for (const Case& c : {Case{"letter", {'a', 0x1E}, 'a'}, Case{"Enter", {13, scan::kEnter}, 13},
                        Case{"Esc", {27, scan::kEsc}, 27}, Case{"Up", ExtendedKey(scan::kUp), 200},
                        Case{"Down", ExtendedKey(scan::kDown), 201}, Case{"Left", ExtendedKey(scan::kLeft), 202},
                        Case{"Right", ExtendedKey(scan::kRight), 203}, Case{"F1", ExtendedKey(scan::kF1), 0},
                        Case{"Home", ExtendedKey(scan::kHome), 0}, Case{"Alt-X", ExtendedKey(scan::kAltX), 0}}) {
    fake_.keyboard.Push(c.key);
    EXPECT_EQ(GetKey(door()), c.result) << c.name;
  }
}

TEST_F(GetKeyTest, ALoneEscIsEscWhenNothingFollowsWithinTheDelay) {
  std::vector<int> waits;
  // The capture copies the old on_wait before the new one takes its place, so the fake's own
  // handling of a wait still runs after the timeout is noted.
  fake_.link.on_wait = [&, inner = fake_.link.on_wait](int timeout_ms) {
    waits.push_back(timeout_ms);
    inner(timeout_ms);
  };
  fake_.link.Type("\x1b");
  EXPECT_EQ(GetKey(door()), kKeyEsc);
  EXPECT_EQ(waits, std::vector<int>{108});  // one wait of the escape delay at 9600 bps
  // The next key is the caller's next key, not lost.
  fake_.link.Type("x");
  EXPECT_EQ(GetKey(door()), 'x');
}

TEST_F(GetKeyTest, AByteWithinTheDelayContinuesTheSequence) {
  fake_.link.Type("\x1b");
  fake_.WhenIdle([&] { fake_.link.Type("["); });  // arrives while the ESC waits
  fake_.WhenIdle([&] { fake_.link.Type("B"); });  // a begun sequence waits as long as it takes
  EXPECT_EQ(GetKey(door()), 201);
  // Nothing left in the queue proves that both bytes came during the wait, one per idle action,
  // and not before it.
  EXPECT_EQ(fake_.idle_actions_left(), 0u);
}

// Bytes that make no key are no key waiting: a message or a tip waiting for
// a key is not cut short by them, and GetKey is not left to wait for the
// caller's next key in their place.
TEST_F(GetKeyTest, ASequenceThatMakesNoKeyIsNoKeyWaiting) {
  fake_.link.Type("\x1b[2;40R\x1b[15~");
  EXPECT_FALSE(AnyKeyWaiting(door()));
  EXPECT_FALSE(fake_.link.HasInput());
  fake_.link.Type("\x1b[1;5A");
  EXPECT_TRUE(AnyKeyWaiting(door()));
  // Asked twice on purpose: the first test has already taken the bytes off the link to decode
  // them, so the key must be kept until GetKey fetches it.
  EXPECT_TRUE(AnyKeyWaiting(door()));
  EXPECT_EQ(GetKey(door()), kKeyUp);
  fake_.link.Type("\x1b");
  EXPECT_TRUE(AnyKeyWaiting(door())) << "a lone ESC is a key within the delay";
  EXPECT_EQ(GetKey(door()), kKeyEsc);
}

// The delay is 100 ms plus eight bytes of ten bits each, in whole milliseconds. At 2400 baud that
// is 80 * 1000 / 2400 = 33, so 133; at 300 baud it would be 366 and is held to 250.
TEST(GetKeyEscapeDelay, LongerOnASlowLine) {
  struct Case {
    std::uint16_t baud;
    int delay_ms;
  };
  for (const Case& c : {Case{300, 250}, Case{1200, 166}, Case{2400, 133}, Case{9600, 108}, Case{57600, 101}}) {
    ExitInfo record = ExitInfo::LocalDefaults();
    record.SetBaudRate(c.baud);
    FakeDoor fake;
    fake.StartSession(/*local=*/false, record);
    int first_wait = -1;
    fake.link.on_wait = [&](int timeout_ms) {
      // Only the first wait counts, as that is the one made for the byte after the ESC; -1 means
      // that none has been seen.
      if (first_wait < 0) first_wait = timeout_ms;
    };
    fake.link.Type("\x1b");
    EXPECT_EQ(GetKey(fake.door), kKeyEsc) << c.baud;
    EXPECT_EQ(first_wait, c.delay_ms) << c.baud;
  }
}

TEST_F(GetKeyTest, TheLocalKeyWinsAndTheCallersByteIsDropped) {
  fake_.link.Type("a");
  fake_.keyboard.Push({'b', 0x30});
  EXPECT_EQ(GetKey(door()), 'b');
  EXPECT_FALSE(fake_.link.HasInput());
}

TEST_F(GetKeyTest, PgUpAndPgDnMoveAMinuteAndReturnNothing) {
  // A part-used minute, to show that the sysop's key starts the minute afresh: the count is back
  // at 0 below.
  door().time.minute_ticks = 500;
  fake_.keyboard.Push(ExtendedKey(scan::kPgUp));
  fake_.keyboard.Push(ExtendedKey(scan::kPgUp));
  fake_.keyboard.Push({'x', 0x2D});
  EXPECT_EQ(GetKey(door()), 'x');
  EXPECT_EQ(MinutesLeft(door()), 62);
  // The minutes given count against the minutes used, so two PgUp at the start of a session take
  // the used time below zero and the left time from 60 to 62.
  EXPECT_EQ(MinutesUsed(door()), -2);
  EXPECT_EQ(door().time.minute_ticks.load(), 0);
  EXPECT_EQ(door().screen.RowText(25).substr(44, 3), "T62");

  fake_.keyboard.Push(ExtendedKey(scan::kPgDn));
  fake_.keyboard.Push({'y', 0x15});
  EXPECT_EQ(GetKey(door()), 'y');
  EXPECT_EQ(MinutesLeft(door()), 61);
  EXPECT_EQ(MinutesUsed(door()), -1);
}

// The limit is tested on the value before the step of 100, so the result may pass it: 64899
// becomes 64999 and 101 becomes 1, while 64900 and 100 stay. Unlike PgUp and PgDn, these keys end
// the wait with 0.
TEST_F(GetKeyTest, DownloadAllowanceKeysKeepTheirLimits) {
  struct Case {
    std::uint8_t scan_code;
    std::uint16_t before;
    std::uint16_t after;
  };
  for (const Case& c :
       {Case{scan::kCtrlPgUp, 64900, 64900}, Case{scan::kCtrlPgUp, 64899, 64999}, Case{scan::kCtrlPgUp, 0, 100},
        Case{scan::kCtrlPgDn, 100, 100}, Case{scan::kCtrlPgDn, 101, 1}, Case{scan::kCtrlPgDn, 5120, 5020}}) {
    door().exit_info.SetDownloadLimit(c.before);
    fake_.keyboard.Push(ExtendedKey(c.scan_code));
    EXPECT_EQ(GetKey(door()), 0);
    EXPECT_EQ(door().exit_info.DownloadLimit(), c.after) << int{c.scan_code} << " from " << c.before;
  }
}

TEST_F(GetKeyTest, AltCCallsTheChatHookAndWaitsOn) {
  int chats = 0;
  door().hooks.chat = [&](DoorSession&) { ++chats; };
  fake_.keyboard.Push(ExtendedKey(scan::kAltC));
  fake_.keyboard.Push({'z', 0x2C});
  EXPECT_EQ(GetKey(door()), 'z');
  EXPECT_EQ(chats, 1);
}

// Each action checks the count that the ticks of the action before it led to, since the hook is
// called between two waits. The second round of 136 and 1 shows that the idle count starts again
// from the call of the hook.
TEST_F(GetKeyTest, IdleHookAfter137TicksAndAgainEvery137) {
  fake_.FreezeTime();
  int idles = 0;
  door().hooks.idle = [&](DoorSession&) { ++idles; };
  fake_.WhenIdle([&] { fake_.ticks.Advance(136); });
  fake_.WhenIdle([&] {
    EXPECT_EQ(idles, 0);
    fake_.ticks.Advance(1);
  });
  fake_.WhenIdle([&] {
    EXPECT_EQ(idles, 1);
    fake_.ticks.Advance(136);
  });
  fake_.WhenIdle([&] {
    EXPECT_EQ(idles, 1);
    fake_.ticks.Advance(1);
  });
  fake_.WhenIdle([&] {
    EXPECT_EQ(idles, 2);
    fake_.link.Type("k");
  });
  EXPECT_EQ(GetKey(door()), 'k');
  EXPECT_EQ(idles, 2);
  EXPECT_EQ(fake_.idle_actions_left(), 0u);
}

TEST_F(GetKeyTest, TheStatusLineFollowsTheMinutesWhileWaiting) {
  fake_.FreezeTime();
  fake_.WhenIdle([&] { fake_.ticks.Advance(kTicksPerDoorMinute); });
  fake_.WhenIdle([&] {
    EXPECT_EQ(door().screen.RowText(25).substr(44, 3), "T59");
    fake_.link.Type("k");
  });
  EXPECT_EQ(GetKey(door()), 'k');
}

TEST_F(GetKeyTest, CarrierLostWhileWaitingEndsWith101) {
  fake_.WhenIdle([&] { fake_.link.DropCarrier(); });
  EXPECT_EQ(EndCode([&] { GetKey(door()); }), kExitCarrierLost);
}

TEST_F(GetKeyTest, CarrierLostWhileWaitingForTheRestOfASequence) {
  fake_.link.Type("\x1b");
  fake_.WhenIdle([&] { fake_.link.DropCarrier(); });
  EXPECT_EQ(EndCode([&] { GetKey(door()); }), kExitCarrierLost);
}

// The session has one minute, so a single door minute uses it up; the minutes are read after the
// end to show that the last one was booked.
TEST_F(GetKeyTest, TheTimeLimitEndsTheWaitWith104) {
  ExitInfo record = ExitInfo::LocalDefaults();
  record.SetMinutesLeft(1);
  FakeDoor fake;
  fake.StartSession(/*local=*/true, record);
  fake.FreezeTime();
  fake.WhenIdle([&] { fake.ticks.Advance(kTicksPerDoorMinute); });
  EXPECT_EQ(EndCode([&] { GetKey(fake.door); }), kExitTimeLimit);
  EXPECT_EQ(MinutesUsed(fake.door), 1);
  EXPECT_EQ(MinutesLeft(fake.door), 0);
}

TEST(GetKeyLocal, LocalModeReadsOnlyTheKeyboard) {
  FakeDoor fake;
  fake.StartSession(/*local=*/true);
  fake.link.Type("a");
  fake.WhenIdle([&] { fake.keyboard.Push({'b', 0x30}); });
  EXPECT_EQ(GetKey(fake.door), 'b');
  // Not even a carrier test may touch the link in local mode, though a byte is waiting on it.
  EXPECT_EQ(fake.link.operations(), 0);
}

class InputLineTest : public GetKeyTest {};

TEST_F(InputLineTest, TheFirstPrintableKeyReplacesTheDefault) {
  // Drops what the session's start sent, so that sends() holds the field's own writes alone.
  fake_.link.ClearSent();
  fake_.link.Type("1\r");
  EXPECT_EQ(InputLine(door(), 3, 6, "01-01-96", 8), "1");
  // What each key draws goes to the caller in one write, before the next key.
  EXPECT_EQ(fake_.link.sends(), (std::vector<std::string>{"\x1b[6;3H01-01-96", "\x1b[6;3H        \x1b[6;3H1"}));
  EXPECT_EQ(door().screen.RowText(6).substr(0, 12), "  1         ");
}

TEST_F(InputLineTest, EnterAtOnceGivesTheDefault) {
  fake_.link.Type("\r");
  EXPECT_EQ(InputLine(door(), 3, 6, "01-01-96", 8), "01-01-96");
}

TEST_F(InputLineTest, BackspaceFirstEditsTheDefault) {
  fake_.link.Type("\b\b7\r");
  fake_.link.ClearSent();
  EXPECT_EQ(InputLine(door(), 3, 6, "01-01-96", 8), "01-01-7");
  // The default fills columns 3 to 10 and leaves the cursor at 11. Each Backspace blanks one
  // character and sets the cursor on its place, column 10 and then 9, where the 7 goes.
  EXPECT_EQ(fake_.link.sends(), (std::vector<std::string>{"\x1b[6;3H01-01-96", "\b \x1b[6;10H", "\b \x1b[6;9H", "7"}));
  EXPECT_EQ(door().screen.RowText(6).substr(2, 8), "01-01-7 ");
}

TEST_F(InputLineTest, EditingKeepsToTheMaximumAndIgnoresControlKeys) {
  fake_.link.Type("abcdefghij\x1b[A\x1b\x01\r");
  EXPECT_EQ(InputLine(door(), 1, 1, "", 8), "abcdefgh");
}

// DEL is Backspace, from the caller's terminal and the sysop's keyboard
// alike: it takes back a character and never reaches the text or the screen.
TEST_F(InputLineTest, DelIsBackspace) {
  fake_.link.Type("demox\x7f\r");
  fake_.link.ClearSent();
  EXPECT_EQ(InputLine(door(), 3, 6, "", 20), "demo");
  for (const std::string& sent : fake_.link.sends()) EXPECT_EQ(sent.find('\x7f'), std::string::npos) << sent;
  EXPECT_EQ(door().screen.RowText(6).substr(2, 6), "demo  ");

  fake_.keyboard.Type("ab");
  fake_.keyboard.Push({127, 0x0E});
  fake_.keyboard.Push({13, scan::kEnter});
  EXPECT_EQ(InputLine(door(), 3, 7, "", 20), "a");

  // The literal is in two parts because a \x escape takes in every hex digit behind it: \x7f7
  // would be read as one value too large for a char.
  fake_.link.Type(
      "\x7f\x7f"
      "7\r");  // first, it edits the default
  EXPECT_EQ(InputLine(door(), 3, 8, "01-01-96", 8), "01-01-7");
}

// What a terminal sends for keys the field has no use for, and its answer
// to a cursor-position request, never reach the text.
TEST_F(InputLineTest, SequencesTypeNothing) {
  fake_.link.Type("ab\x1b[5~\x1b[15~\x1b[2;40R\x1bOA\x1b[1;5Ac\r");
  EXPECT_EQ(InputLine(door(), 1, 1, "", 20), "abc");
}

// From a UTF-8 terminal: é is its CP437 byte; €, a lone continuation byte,
// an overlong form and an emoji type nothing.
TEST_F(InputLineTest, Utf8CharactersTypeTheirCp437Byte) {
  door().switches.utf8 = true;
  // In order: C3 A9 is é, E2 82 AC is €, A9 stands alone, C0 AF is the overlong form and F0 9F 98
  // 80 the emoji. The "!" shows that decoding picks up again after them.
  fake_.link.Type("caf\xC3\xA9\xE2\x82\xAC\xA9\xC0\xAF\xF0\x9F\x98\x80!\r");
  EXPECT_EQ(InputLine(door(), 1, 1, "", 20), "caf\x82!");
  EXPECT_EQ(door().screen.RowText(1).substr(0, 5), "caf\x82!");
}

// In telnet mode the telnet layer reads its commands first: an IAC command
// inside a UTF-8 character, or an IAC IAC, never reaches the decoder as bytes.
TEST_F(GetKeyTest, Utf8OverTelnetAfterTheTelnetCommands) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // One end of the socket pair serves the link for both reading and writing; the test plays the
  // caller on the other.
  auto link = platform::MakeDescriptorLink(fds[0], fds[0], {.telnet = true});
  door().host.link = link.get();
  door().switches.utf8 = true;
  const std::string typed = "\xC3\xFF\xF1\xA9\xFF\xFFx";  // é split by IAC NOP, then IAC IAC, then x
  ASSERT_EQ(::write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  EXPECT_EQ(GetKey(door()), 0x82);
  EXPECT_EQ(GetKey(door()), 'x');  // 0xFF alone is no UTF-8
  // The door holds a plain pointer to the link, so the fake's link goes back before the telnet
  // link is destroyed, and the descriptors are closed last.
  door().host.link = &fake_.link;
  link.reset();
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(InputLineTest, BackspaceOnAnEmptyLineDoesNothing) {
  fake_.link.Type("\bx\b\b\by\r");
  EXPECT_EQ(InputLine(door(), 1, 1, "", 5), "y");
}

TEST_F(InputLineTest, CodesAbove204ArePrintableAndLocalKeysType) {
  fake_.keyboard.Type("\xE1");
  fake_.keyboard.Push({13, scan::kEnter});
  EXPECT_EQ(InputLine(door(), 1, 1, "d", 5), "\xE1");
}

}  // namespace
}  // namespace kelvane
