// The messages a program's local screen is shared with over a stream, and
// the keys that come back: what the door sends to a sysop who watches a
// node from another terminal, and what the watcher sends back.
//
// Every message is a frame: a type byte, the payload's length as two bytes
// (low byte first) and the payload. From the screen's owner:
//   'H' hello       version byte; first on a connection that is accepted
//   'X' refused     a line of text saying why; the connection then ends
//   'S' screen      the whole screen: state (below) and the 4000 bytes of
//                   screen memory
//   'R' rows        state, then for each row that changed since the last
//                   message its number (1 to 25) and its 160 bytes
// State is the cursor's column and row (1-based), a flag byte (bit 0: the
// cursor is shown) and the count of bells rung so far (four bytes, low byte
// first). From the watcher:
//   'K' key         the character byte and the scan code of one BIOS key
//
// Nothing here reads or writes a descriptor: bytes in, messages out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bios_keys.h"
#include "platform/text_screen.h"

namespace platform {

inline constexpr std::uint8_t kScreenShareVersion = 1;

enum class ShareMessageType : std::uint8_t {
  kHello = 'H',
  kRefused = 'X',
  kScreen = 'S',
  kRows = 'R',
  kKey = 'K',
};

// What a watcher needs to show the screen as the owner does.
struct SharedScreen {
  ScreenImage memory{};
  std::uint8_t cursor_column = 1;
  std::uint8_t cursor_row = 1;
  bool cursor_visible = true;
  std::uint32_t bells = 0;
  bool operator==(const SharedScreen&) const = default;
};

SharedScreen CaptureScreen(const TextScreen& screen);

std::string EncodeHello();
std::string EncodeRefused(std::string_view reason);
std::string EncodeScreen(const SharedScreen& screen);
// The rows of `now` that differ from `before`, with now's state.
std::string EncodeRows(const SharedScreen& now, const SharedScreen& before);
std::string EncodeKey(BiosKey key);

struct ShareMessage {
  ShareMessageType type = ShareMessageType::kHello;
  std::string payload;
};

// The key of a 'K' message; nothing for any other message or a bad payload.
std::optional<BiosKey> DecodeKey(const ShareMessage& message);

// Cuts a byte stream into messages. A frame of an unknown type, one longer
// than any message can be, or a payload that does not fit its type breaks
// the stream for good: the other end is not speaking this protocol.
class ShareMessageReader {
 public:
  void Feed(std::string_view bytes);
  // The next whole message, when one has come.
  std::optional<ShareMessage> Next();
  bool broken() const { return broken_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

// Makes a watcher's copy of the screen follow the owner's, message by
// message. The copy's window becomes the whole screen, so the cursor can be
// put on any cell; a bell rung at the owner's rings the copy once.
class ScreenShareViewer {
 public:
  explicit ScreenShareViewer(TextScreen& screen) : screen_(screen) {}

  // False when the message does not fit its type (the stream is broken).
  bool Apply(const ShareMessage& message);

  bool greeted() const { return greeted_; }
  // The reason given when the owner refused the connection.
  const std::optional<std::string>& refusal() const { return refusal_; }

 private:
  void ApplyState(std::string_view state);

  TextScreen& screen_;
  SharedScreen shared_;
  bool greeted_ = false;
  bool bells_known_ = false;
  std::optional<std::string> refusal_;
};

}  // namespace platform
