// The frames of the watch socket from arbitrary bytes, as either end reads
// them: the stream cut into messages, fed at once and in pieces of the
// sizes the first input byte picks, with the same messages and the same
// break either way; each message is one of the protocol's; a key message
// reads back as the frame it came in; and a watcher's copy of the screen
// takes the messages in turn, its cursor always on a cell, until one does
// not fit (where the watcher stops).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/screen_share.h"
#include "platform/text_screen.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

// The messages of a stream fed in pieces of `piece` bytes (all at once for 0).
std::vector<platform::ShareMessage> Messages(std::string_view stream, std::size_t piece, bool& broken) {
  platform::ShareMessageReader reader;
  std::vector<platform::ShareMessage> messages;
  const std::size_t step = piece == 0 ? stream.size() : piece;
  for (std::size_t at = 0; at < stream.size(); at += step) {
    reader.Feed(stream.substr(at, step));
    while (std::optional<platform::ShareMessage> message = reader.Next()) messages.push_back(std::move(*message));
  }
  broken = reader.broken();
  return messages;
}

bool Same(const std::vector<platform::ShareMessage>& a, const std::vector<platform::ShareMessage>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].type != b[i].type || a[i].payload != b[i].payload) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  bool broken_at_once = false;
  bool broken_in_pieces = false;
  const std::vector<platform::ShareMessage> messages = Messages(stream, 0, broken_at_once);
  Require(Same(Messages(stream, piece, broken_in_pieces), messages));
  Require(broken_in_pieces == broken_at_once);

  platform::TextScreen screen;
  platform::ScreenShareViewer viewer(screen);
  bool following = true;
  for (const platform::ShareMessage& message : messages) {
    Require(message.payload.size() <= 7 + 25 * 161);
    if (const std::optional<platform::BiosKey> key = platform::DecodeKey(message)) {
      Require(message.type == platform::ShareMessageType::kKey);
      const std::string frame = platform::EncodeKey(*key);
      Require(frame.size() == 5 && frame[0] == 'K' && frame.substr(3) == message.payload);
    }
    if (following) following = viewer.Apply(message);
    Require(screen.CursorColumn() >= 1 && screen.CursorColumn() <= platform::kScreenColumns);
    Require(screen.CursorRow() >= 1 && screen.CursorRow() <= platform::kScreenRows);
  }
  return 0;
}
