// Keys from both keyboards, line input, and waiting.
//
// GetKey merges the caller's line and the sysop's local keyboard. It
// redraws the status line while it waits, calls the idle hook each time the
// caller has been idle for 137 ticks, and handles the sysop keys: PgUp and
// PgDn give or take a minute of the caller's time, Ctrl-PgUp and Ctrl-PgDn
// raise or lower the download allowance by 100 KB (within 100 to 64900),
// Alt-C calls the chat hook. Key codes: characters as typed, 13 Enter,
// 27 Esc, 8 Backspace, 200 Up, 201 Down, 202 Left, 203 Right (the cursor
// keys locally and from the caller's terminal).
//
// The caller's bytes become keys in CallerKeyDecoder (caller_key_decoder.h):
// whole escape sequences, of which only the cursor keys make keys, and the
// caller's PgDn and PgUp while a CallerPageKeys scope gives them keys. A lone
// ESC is Esc once no further byte has come within the escape delay: 100 ms,
// longer on a slow line (the time eight bytes take at the caller's speed on
// top, up to 250 ms).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/session/door_session.h"

namespace kelvane {

inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEsc = 27;
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyUp = 200;
inline constexpr std::uint8_t kKeyDown = 201;
inline constexpr std::uint8_t kKeyLeft = 202;
inline constexpr std::uint8_t kKeyRight = 203;

// Ticks of inactivity after which GetKey calls the idle hook: more than 136.
inline constexpr std::uint16_t kIdleTicks = 136;

// Waits for one key from either source.
std::uint8_t GetKey(DoorSession& door);

// While one lives, the caller's PgDn and PgUp give these keys (a menu's
// MORE and BACK hot keys); 0 drops them whole, as they are everywhere
// else. The keys in force before come back when it goes.
class CallerPageKeys {
 public:
  CallerPageKeys(DoorSession& door, std::uint8_t page_down, std::uint8_t page_up);
  ~CallerPageKeys();
  CallerPageKeys(const CallerPageKeys&) = delete;
  CallerPageKeys& operator=(const CallerPageKeys&) = delete;

 private:
  DoorSession& door_;
  std::uint8_t previous_down_;
  std::uint8_t previous_up_;
};

// Edits one line at (column, row) starting from `default_text`; returns it
// when Enter is pressed. The first printable key replaces the default.
// Backspace (8, or DEL, 127, as most terminals send it) takes back the last
// character.
std::string InputLine(DoorSession& door, std::uint8_t column, std::uint8_t row, std::string_view default_text,
                      std::uint8_t max_length);

// True when a key waits on either source (the caller's test carries the
// carrier test with it). The caller's bytes that have come are decoded for
// it: bytes that make no key (a terminal's report, a key the door has no
// use for) are taken and leave nothing waiting.
bool AnyKeyWaiting(DoorSession& door);
bool LocalKeyWaiting(DoorSession& door);

// Brings both screens up to date: hands what the door collected for the
// caller to the line (FlushRemote), and shows the local screen on the
// sysop's terminal, if there is one (one refresh, drawing only what
// changed), and to the sysops watching the node from elsewhere.
void Present(DoorSession& door);
// Waits ms milliseconds, with both screens brought up to date first.
void Pause(DoorSession& door, std::uint32_t ms);

}  // namespace kelvane
