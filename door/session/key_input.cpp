#include "door/session/key_input.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "door/session/caller_key_decoder.h"
#include "door/session/door_link.h"
#include "door/session/node_watch.h"
#include "door/session/status_line.h"
#include "door/session/terminal_output.h"
#include "door/session/time_guard.h"
#include "platform/console/terminal_keyboard.h"

namespace kelvane {

namespace {

// How long one pass of GetKey's wait lasts when nothing comes: short enough
// that the sysop's keys feel immediate, long enough to cost nothing.
constexpr int kWaitSliceMs = 20;

constexpr std::uint16_t kDownloadStep = 100;
constexpr std::uint16_t kDownloadRaiseBelow = 64900;
constexpr std::uint16_t kDownloadLowerAbove = 100;

// What a local extended key does inside GetKey.
enum class SysopAction : std::uint8_t { kResult, kMoreTime, kLessTime, kRaiseDownload, kLowerDownload, kChat };

struct ExtendedKeyEntry {
  std::uint8_t scan;
  SysopAction action;
  std::uint8_t result;
};

constexpr std::array<ExtendedKeyEntry, 9> kExtendedKeys = {{
    {platform::scan::kUp, SysopAction::kResult, kKeyUp},
    {platform::scan::kDown, SysopAction::kResult, kKeyDown},
    {platform::scan::kLeft, SysopAction::kResult, kKeyLeft},
    {platform::scan::kRight, SysopAction::kResult, kKeyRight},
    {platform::scan::kPgUp, SysopAction::kMoreTime, 0},
    {platform::scan::kPgDn, SysopAction::kLessTime, 0},
    {platform::scan::kCtrlPgUp, SysopAction::kRaiseDownload, 0},
    {platform::scan::kCtrlPgDn, SysopAction::kLowerDownload, 0},
    {platform::scan::kAltC, SysopAction::kChat, 0},
}};

// How long a lone ESC from the caller waits for the rest of a sequence: the
// sysop's keyboard's escape delay, and on a slow line the time eight bytes
// take at the caller's speed on top (ten bits a byte), up to 250 ms.
std::uint32_t CallerEscapeDelayMs(const DoorSession& door) {
  constexpr std::uint32_t kBase = static_cast<std::uint32_t>(platform::TerminalKeyboard::kDefaultEscapeDelay.count());
  constexpr std::uint32_t kLongest = 250;
  constexpr std::uint32_t kBitsOfEightBytes = 8 * 10;
  const std::uint32_t baud = door.exit_info.BaudRate();
  if (baud == 0) return kLongest;
  return std::min(kLongest, kBase + kBitsOfEightBytes * 1000 / baud);
}

// The caller's keys as they are decoded: the decoder, and a key that
// AnyKeyWaiting decoded and GetKey has not taken yet.
struct CallerKeys {
  CallerKeyDecoder decoder;
  std::optional<std::uint8_t> ready;
  // The keys the caller's PgDn and PgUp give now (CallerPageKeys).
  std::uint8_t page_down = 0;
  std::uint8_t page_up = 0;
};

CallerKeys& CallerKeysOf(DoorSession& door) {
  CallerKeys& keys = door.State<CallerKeys>();
  keys.decoder.SetCharset(door.switches.utf8 ? CallerKeyDecoder::Charset::kUtf8 : CallerKeyDecoder::Charset::kCp437);
  keys.decoder.SetPageKeys(keys.page_down, keys.page_up);
  return keys;
}

// Decodes the caller's bytes that have come, up to the next key. True when
// a key is ready or a lone ESC is held, which becomes a key within the
// escape delay; a sequence that makes no key (a report, a key the door has
// no use for) leaves nothing waiting.
bool DecodeWaitingBytes(DoorSession& door) {
  CallerKeys& keys = CallerKeysOf(door);
  while (RemoteKeyWaiting(door) && !keys.ready) keys.ready = keys.decoder.Feed(ReceiveByte(door));
  return keys.ready.has_value() || keys.decoder.EscapeHeld();
}

// The next key from the caller's bytes that have come, if they make one. A
// lone ESC waits up to the escape delay for a byte that continues it.
std::optional<std::uint8_t> ReadCallerKey(DoorSession& door) {
  CallerKeys& keys = CallerKeysOf(door);
  while (DecodeWaitingBytes(door) && !keys.ready) {
    const bool more = door.host.link->WaitForByte(static_cast<int>(CallerEscapeDelayMs(door)));
    CheckCarrier(door);
    if (!more) keys.ready = keys.decoder.Timeout();
  }
  return std::exchange(keys.ready, std::nullopt);
}

// Waits one slice for input from the caller or the sysop.
void WaitForInput(DoorSession& door) {
  Present(door);
  if (door.remote()) {
    door.host.link->WaitForByte(kWaitSliceMs);
  } else if (door.host.delay != nullptr) {
    door.host.delay->SleepMs(kWaitSliceMs);
  }
}

// DEL, which most terminals send for Backspace.
constexpr std::uint8_t kKeyDelete = 127;

bool IsPrintable(std::uint8_t key) {
  return (key >= 32 && key <= 199 && key != kKeyDelete) || key >= 205;
}

}  // namespace

CallerPageKeys::CallerPageKeys(DoorSession& door, std::uint8_t page_down, std::uint8_t page_up) : door_(door) {
  CallerKeys& keys = door.State<CallerKeys>();
  previous_down_ = std::exchange(keys.page_down, page_down);
  previous_up_ = std::exchange(keys.page_up, page_up);
}

CallerPageKeys::~CallerPageKeys() {
  CallerKeys& keys = door_.State<CallerKeys>();
  keys.page_down = previous_down_;
  keys.page_up = previous_up_;
}

bool LocalKeyWaiting(DoorSession& door) {
  return door.host.keyboard != nullptr && door.host.keyboard->KeyWaiting();
}

bool AnyKeyWaiting(DoorSession& door) {
  FlushRemote(door);
  const bool remote = DecodeWaitingBytes(door);
  return LocalKeyWaiting(door) || remote;
}

void Present(DoorSession& door) {
  FlushRemote(door);
  if (door.host.renderer != nullptr && door.host.renderer->IsOpen()) door.host.renderer->Refresh();
  ServeNodeWatchers(door);
}

void Pause(DoorSession& door, std::uint32_t ms) {
  Present(door);
  if (door.host.delay != nullptr) door.host.delay->SleepMs(ms);
}

std::uint8_t GetKey(DoorSession& door) {
  // What the door drew goes to the caller before a key is taken, also one
  // typed ahead.
  FlushRemote(door);
  TimeCounters& time = door.time;
  for (;;) {
    time.inactivity_ticks.store(0);
    std::optional<std::uint8_t> caller_key;
    for (;;) {
      DrawStatusLine(door);
      if (time.inactivity_ticks.load() > kIdleTicks) {
        if (door.hooks.idle) door.hooks.idle(door);
        time.inactivity_ticks.store(0);
      }
      CheckTimeLimit(door);
      CheckStopRequest(door);
      // A sequence the caller's terminal sent for no key (a key the door
      // has no use for, a report) makes no key: the wait goes on.
      caller_key = ReadCallerKey(door);
      if (caller_key || LocalKeyWaiting(door)) break;
      WaitForInput(door);
    }

    // A local key wins over the caller's byte, which is then dropped.
    if (!LocalKeyWaiting(door)) return *caller_key;
    const std::uint8_t ch = door.host.keyboard->ReadKey();
    if (ch != 0) return ch;
    const std::uint8_t scan_code = door.host.keyboard->ReadKey();

    const ExtendedKeyEntry* entry = nullptr;
    for (const ExtendedKeyEntry& e : kExtendedKeys) {
      if (e.scan == scan_code) entry = &e;
    }
    if (entry == nullptr) return 0;
    switch (entry->action) {
      case SysopAction::kResult:
        return entry->result;
      case SysopAction::kMoreTime:
        GiveMinute(time);
        break;  // and wait again
      case SysopAction::kLessTime:
        TakeMinute(time);
        break;
      case SysopAction::kRaiseDownload:
        if (door.exit_info.DownloadLimit() < kDownloadRaiseBelow) {
          door.exit_info.SetDownloadLimit(static_cast<std::uint16_t>(door.exit_info.DownloadLimit() + kDownloadStep));
        }
        if (door.hooks.allowance) door.hooks.allowance(door);
        return 0;
      case SysopAction::kLowerDownload:
        if (door.exit_info.DownloadLimit() > kDownloadLowerAbove) {
          door.exit_info.SetDownloadLimit(static_cast<std::uint16_t>(door.exit_info.DownloadLimit() - kDownloadStep));
        }
        if (door.hooks.allowance) door.hooks.allowance(door);
        return 0;
      case SysopAction::kChat:
        if (door.hooks.chat) door.hooks.chat(door);
        break;
    }
  }
}

std::string InputLine(DoorSession& door, std::uint8_t column, std::uint8_t row, std::string_view default_text,
                      std::uint8_t max_length) {
  WriteAt(door, column, row, default_text);
  std::string text(default_text);
  bool first_key = true;
  std::uint8_t key = 0;
  do {
    key = GetKey(door);
    if (key == kKeyDelete) key = kKeyBackspace;
    if (IsPrintable(key) && first_key) {
      WriteAt(door, column, row, std::string(text.size(), ' '));
      text.clear();
      WriteAt(door, column, row, "");
    }
    first_key = false;
    if (IsPrintable(key) && text.size() < max_length) {
      text.push_back(static_cast<char>(key));
      WriteText(door, std::string(1, static_cast<char>(key)));
    }
    if (key == kKeyBackspace && !text.empty()) {
      text.pop_back();
      WriteText(door, "\b ");
      WriteAt(door, static_cast<std::uint8_t>(column + text.size()), row, "");
    }
  } while (key != kKeyEnter);
  return text;
}

}  // namespace kelvane
