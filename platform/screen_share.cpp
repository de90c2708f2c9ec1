/*
 * Turns a text screen and single keys into length-prefixed frames and back, working only on bytes
 * in memory. The sender captures the screen as a plain value and encodes it whole, or as the rows
 * that differ from an earlier capture. On the other side the reader gathers bytes, however they
 * were split, and cuts out whole frames for the viewer to apply to its own copy. A rows frame
 * changes only the rows it names, so that copy is right only if it matched the earlier capture.
 */
#include "platform/screen_share.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::size_t kFrameHeaderBytes = 3;
constexpr std::size_t kStateBytes = 7;
constexpr std::size_t kRowBytes = kScreenColumns * 2;
// A row number and its cells, 1 + 160 = 161 bytes. All 25 rows with the state make 7 + 25 * 161 =
// 4032 bytes, more than the 4007 of a whole screen message.
constexpr std::size_t kRowEntryBytes = 1 + kRowBytes;
constexpr std::size_t kKeyBytes = 2;
// A rows message with every row is the longest message there is.
constexpr std::size_t kMaxPayloadBytes = kStateBytes + kScreenRows * kRowEntryBytes;
constexpr std::uint8_t kCursorShownFlag = 0x01;
constexpr std::size_t kMaxRefusalBytes = 200;

// The length has to fit two bytes. A whole screen's 4007 is 0x0FA7 and goes out as A7 0F.
std::string Frame(ShareMessageType type, std::string_view payload) {
  std::string frame;
  frame.reserve(kFrameHeaderBytes + payload.size());
  frame.push_back(static_cast<char>(type));
  frame.push_back(static_cast<char>(payload.size() & 0xFF));
  frame.push_back(static_cast<char>(payload.size() >> 8));
  frame.append(payload);
  return frame;
}

// Plain char may be signed, so bytes from 0x80 up would turn negative without the cast. The index
// is not checked; callers test the size first.
std::uint8_t ByteAt(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

void AppendState(std::string& payload, const SharedScreen& screen) {
  payload.push_back(static_cast<char>(screen.cursor_column));
  payload.push_back(static_cast<char>(screen.cursor_row));
  payload.push_back(static_cast<char>(screen.cursor_visible ? kCursorShownFlag : 0));
  for (int shift = 0; shift < 32; shift += 8) payload.push_back(static_cast<char>((screen.bells >> shift) & 0xFF));
}

// Rows count from 1, so row 2 starts at byte 160. The view points into the image and must not
// outlive it.
std::string_view RowOf(const ScreenImage& memory, int row) {
  return std::string_view(reinterpret_cast<const char*>(memory.data()) + static_cast<std::size_t>(row - 1) * kRowBytes,
                          kRowBytes);
}

// The enum has a fixed underlying type, so casting an arbitrary byte to it is well defined; a byte
// that matches no case ends at the false below.
bool KnownType(std::uint8_t type) {
  switch (static_cast<ShareMessageType>(type)) {
    case ShareMessageType::kHello:
    case ShareMessageType::kRefused:
    case ShareMessageType::kScreen:
    case ShareMessageType::kRows:
    case ShareMessageType::kKey:
      return true;
  }
  return false;
}

// Whether a message's state names a cell of the screen for the cursor.
bool StateFits(std::string_view payload) {
  // Both reads are unchecked, so the payload's size must be tested before this is called, as Apply
  // does.
  const std::uint8_t column = ByteAt(payload, 0);
  const std::uint8_t row = ByteAt(payload, 1);
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

}  // namespace

SharedScreen CaptureScreen(const TextScreen& screen) {
  SharedScreen shared;
  const auto memory = screen.Memory();
  std::copy(memory.begin(), memory.end(), shared.memory.begin());
  shared.cursor_column = static_cast<std::uint8_t>(screen.CursorColumn());
  shared.cursor_row = static_cast<std::uint8_t>(screen.CursorRow());
  shared.cursor_visible = screen.CursorVisible();
  shared.bells = screen.BellCount();
  return shared;
}

std::string EncodeHello() {
  return Frame(ShareMessageType::kHello, std::string(1, static_cast<char>(kScreenShareVersion)));
}

std::string EncodeRefused(std::string_view reason) {
  return Frame(ShareMessageType::kRefused, reason.substr(0, kMaxRefusalBytes));
}

std::string EncodeScreen(const SharedScreen& screen) {
  std::string payload;
  payload.reserve(kStateBytes + kScreenBytes);
  AppendState(payload, screen);
  payload.append(reinterpret_cast<const char*>(screen.memory.data()), kScreenBytes);
  return Frame(ShareMessageType::kScreen, payload);
}

std::string EncodeRows(const SharedScreen& now, const SharedScreen& before) {
  std::string payload;
  AppendState(payload, now);
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string_view cells = RowOf(now.memory, row);
    // When no row differs, the message is just the 7 bytes of state, which still carries a moved
    // cursor or a new bell.
    if (cells == RowOf(before.memory, row)) continue;
    payload.push_back(static_cast<char>(row));
    payload.append(cells);
  }
  return Frame(ShareMessageType::kRows, payload);
}

std::string EncodeKey(BiosKey key) {
  const char payload[kKeyBytes] = {static_cast<char>(key.ch), static_cast<char>(key.scan)};
  return Frame(ShareMessageType::kKey, std::string_view(payload, kKeyBytes));
}

std::optional<BiosKey> DecodeKey(const ShareMessage& message) {
  if (message.type != ShareMessageType::kKey || message.payload.size() != kKeyBytes) return std::nullopt;
  return BiosKey{ByteAt(message.payload, 0), ByteAt(message.payload, 1)};
}

void ShareMessageReader::Feed(std::string_view bytes) {
  if (broken_) return;
  // What was read out already goes before new bytes come in, so the buffer
  // holds at most one message and the bytes of one read.
  buffer_.erase(0, start_);
  start_ = 0;
  buffer_.append(bytes);
}

std::optional<ShareMessage> ShareMessageReader::Next() {
  // start_ never passes the end of the buffer, so the subtraction cannot wrap.
  if (broken_ || buffer_.size() - start_ < kFrameHeaderBytes) return std::nullopt;
  const std::string_view rest = std::string_view(buffer_).substr(start_);
  const std::size_t length = ByteAt(rest, 1) | (static_cast<std::size_t>(ByteAt(rest, 2)) << 8);
  // The header is judged before the payload has come, so a bad length is not waited for.
  if (!KnownType(ByteAt(rest, 0)) || length > kMaxPayloadBytes) {
    broken_ = true;
    buffer_.clear();
    start_ = 0;
    return std::nullopt;
  }
  // Nothing is consumed here; the next call reads the same header again once more bytes are fed.
  if (rest.size() < kFrameHeaderBytes + length) return std::nullopt;
  ShareMessage message;
  message.type = static_cast<ShareMessageType>(ByteAt(rest, 0));
  // The payload is copied because rest points into buffer_, which the next Feed changes.
  message.payload = std::string(rest.substr(kFrameHeaderBytes, length));
  start_ += kFrameHeaderBytes + length;
  return message;
}

// Reads only the first 7 bytes of the payload, then redraws the copy from shared_. Apply must
// therefore check the state and store the new cells in shared_.memory before calling this.
void ScreenShareViewer::ApplyState(std::string_view state) {
  shared_.cursor_column = ByteAt(state, 0);
  shared_.cursor_row = ByteAt(state, 1);
  shared_.cursor_visible = (ByteAt(state, 2) & kCursorShownFlag) != 0;
  std::uint32_t bells = 0;
  for (int i = 0; i < 4; ++i) bells |= static_cast<std::uint32_t>(ByteAt(state, 3 + i)) << (8 * i);
  // The first count seen is only where counting starts.
  const bool ring = bells_known_ && bells != shared_.bells;
  shared_.bells = bells;
  bells_known_ = true;

  screen_.Restore(shared_.memory);
  screen_.SetWindow(1, 1, kScreenColumns, kScreenRows);
  screen_.MoveCursor(shared_.cursor_column, shared_.cursor_row);
  screen_.SetCursorVisible(shared_.cursor_visible);
  // A count that went from 12 to 15 rings once, not three times. Any difference counts, so a
  // counter that wraps to a smaller number rings too.
  if (ring) screen_.Write("\a");
}

bool ScreenShareViewer::Apply(const ShareMessage& message) {
  const std::string_view payload = message.payload;
  switch (message.type) {
    case ShareMessageType::kHello:
      if (payload.empty()) return false;
      greeted_ = true;
      return true;
    case ShareMessageType::kRefused:
      refusal_ = std::string(payload);
      return true;
    case ShareMessageType::kScreen: {
      if (payload.size() != kStateBytes + kScreenBytes || !StateFits(payload)) return false;
      std::copy(payload.begin() + kStateBytes, payload.end(), reinterpret_cast<char*>(shared_.memory.data()));
      ApplyState(payload);
      return true;
    }
    case ShareMessageType::kRows: {
      // Two changed rows make 7 + 2 * 161 = 329 bytes; no rows at all, 7 bytes, is valid too.
      if (payload.size() < kStateBytes || (payload.size() - kStateBytes) % kRowEntryBytes != 0) return false;
      if (!StateFits(payload)) return false;
      // Every row number is checked before any cell is copied, so a rejected message leaves the
      // shared screen as it was.
      for (std::size_t at = kStateBytes; at < payload.size(); at += kRowEntryBytes) {
        const std::uint8_t row = ByteAt(payload, at);
        if (row < 1 || row > kScreenRows) return false;
      }
      for (std::size_t at = kStateBytes; at < payload.size(); at += kRowEntryBytes) {
        const std::uint8_t row = ByteAt(payload, at);
        // The extra 1 skips the row number. Row 3 lands at byte 320 of the image, and if a row
        // comes twice the later entry stays.
        std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(at + 1), kRowBytes,
                    reinterpret_cast<char*>(shared_.memory.data()) + static_cast<std::size_t>(row - 1) * kRowBytes);
      }
      ApplyState(payload);
      return true;
    }
    case ShareMessageType::kKey:
      return false;  // keys go the other way
  }
  // Reached only when the type holds a value that is not in the enum.
  return false;
}

}  // namespace platform
