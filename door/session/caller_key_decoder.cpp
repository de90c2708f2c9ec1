#include "door/session/caller_key_decoder.h"

#include <algorithm>

#include "door/session/key_input.h"
#include "platform/cp437.h"

namespace kelvane {

namespace {

bool IsParameterByte(std::uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediateByte(std::uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool IsFinalByte(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
// The private-parameter markers, which no key sends.
bool IsPrivateMarker(std::uint8_t b) {
  return b >= 0x3C && b <= 0x3F;
}

// The cursor key of a final byte; nothing for any other.
std::optional<std::uint8_t> CursorKey(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return kKeyUp;
    case 'B':
      return kKeyDown;
    case 'C':
      return kKeyRight;
    case 'D':
      return kKeyLeft;
    default:
      return std::nullopt;
  }
}

constexpr int kParameterCap = 1000;
constexpr int kPageUpParameter = 5;    // ESC [ 5 ~
constexpr int kPageDownParameter = 6;  // ESC [ 6 ~

}  // namespace

std::optional<std::uint8_t> CallerKeyDecoder::ControlSequenceKey(std::uint8_t final_byte) const {
  const auto page_key = [](std::uint8_t key) { return key != 0 ? std::optional<std::uint8_t>(key) : std::nullopt; };
  switch (final_byte) {
    case '~':
      if (first_parameter_ == kPageDownParameter) return page_key(page_down_);
      if (first_parameter_ == kPageUpParameter) return page_key(page_up_);
      return std::nullopt;
    case 'U':
      return page_key(page_down_);
    case 'V':
      return page_key(page_up_);
    default:
      return CursorKey(final_byte);
  }
}

std::optional<std::uint8_t> CallerKeyDecoder::Feed(std::uint8_t byte) {
  switch (state_) {
    case State::kGround:
      if (byte == kKeyEsc) {
        state_ = State::kEscape;
        return std::nullopt;
      }
      if (byte >= 0x80 && charset_ == Charset::kUtf8) return FeedUtf8(byte);
      return byte;

    case State::kUtf8:
      return FeedUtf8(byte);

    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
        cursor_form_ = true;
        csi_empty_ = true;
        first_parameter_ = 0;
        first_parameter_done_ = false;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (byte != kKeyEsc) {
        // ESC and a byte that begins no sequence: Esc, and the byte is lost.
        state_ = State::kGround;
      }
      // ESC ESC: the first is Esc, the second begins anew.
      return byte == '[' || byte == 'O' ? std::nullopt : std::optional<std::uint8_t>(kKeyEsc);

    case State::kCsi:
      if (byte == '[' && csi_empty_) {
        // ESC [ [ and one byte: a function key of the Linux console.
        state_ = State::kLinuxFunction;
        return std::nullopt;
      }
      csi_empty_ = false;
      if (IsParameterByte(byte)) {
        if (IsPrivateMarker(byte)) cursor_form_ = false;
        if (byte >= '0' && byte <= '9' && !first_parameter_done_) {
          first_parameter_ = std::min(first_parameter_ * 10 + (byte - '0'), kParameterCap);
        } else {
          first_parameter_done_ = true;
        }
        return std::nullopt;
      }
      if (IsIntermediateByte(byte)) {
        cursor_form_ = false;
        return std::nullopt;
      }
      state_ = State::kGround;
      if (IsFinalByte(byte)) return cursor_form_ ? ControlSequenceKey(byte) : std::nullopt;
      return Feed(byte);  // broken off: the byte counts on its own

    case State::kLinuxFunction:
      state_ = State::kGround;
      if (IsFinalByte(byte)) return std::nullopt;
      return Feed(byte);

    case State::kSs3:
      if ((byte >= '0' && byte <= '9') || byte == ';') return std::nullopt;
      state_ = State::kGround;
      if (IsFinalByte(byte)) return CursorKey(byte);
      return Feed(byte);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> CallerKeyDecoder::FeedUtf8(std::uint8_t byte) {
  state_ = State::kUtf8;
  switch (utf8_.Feed(byte)) {
    case platform::Utf8Decoder::Step::kMore:
      return std::nullopt;
    case platform::Utf8Decoder::Step::kCharacter: {
      state_ = State::kGround;
      const std::optional<std::uint8_t> ch = platform::UnicodeToCp437(utf8_.character());
      // Only the upper half: the lower half comes as single bytes.
      if (ch && *ch >= 0x80) return ch;
      return std::nullopt;
    }
    case platform::Utf8Decoder::Step::kDropped:
      state_ = State::kGround;
      return std::nullopt;
    case platform::Utf8Decoder::Step::kBrokenOff:
      state_ = State::kGround;
      return Feed(byte);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> CallerKeyDecoder::Timeout() {
  if (state_ != State::kEscape) return std::nullopt;
  state_ = State::kGround;
  return kKeyEsc;
}

}  // namespace kelvane
