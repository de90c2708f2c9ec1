#include "base/utf8_decoder.h"

namespace kelvane {

namespace {

// The smallest value a sequence of 1 to 4 bytes may carry; less is overlong.
constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};

bool IsContinuation(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

void Utf8Decoder::Reset() {
  value_ = 0;
  missing_ = 0;
  length_ = 0;
}

Utf8Decoder::Step Utf8Decoder::Feed(std::uint8_t byte) {
  if (missing_ > 0) {
    if (!IsContinuation(byte)) {
      Reset();
      return Step::kBrokenOff;
    }
    value_ = (value_ << 6) | (byte & 0x3F);
    if (--missing_ > 0) return Step::kMore;
    const char32_t value = value_;
    const bool valid = value >= kSmallest[length_] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    Reset();
    if (!valid) return Step::kDropped;
    character_ = value;
    return Step::kCharacter;
  }
  if (byte < 0x80) {
    character_ = byte;
    return Step::kCharacter;
  }
  // C0h and C1h could only start overlong forms; F5h and up values past
  // U+10FFFF. They are taken as starts all the same, so that their
  // continuation bytes go with them and are dropped whole; the value then
  // fails the checks above.
  if (byte >= 0xC0 && byte <= 0xDF) {
    value_ = byte & 0x1F;
    length_ = 2;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    value_ = byte & 0x0F;
    length_ = 3;
  } else if (byte >= 0xF0 && byte <= 0xF7) {
    value_ = byte & 0x07;
    length_ = 4;
  } else {
    return Step::kDropped;  // a lone continuation byte, or F8h to FFh
  }
  missing_ = length_ - 1;
  return Step::kMore;
}

}  // namespace kelvane
