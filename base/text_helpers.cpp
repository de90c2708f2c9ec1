/*
 * Implements the string helpers without shared state: each takes a view or a number and returns a
 * new string or value. CutString holds the length limit, and UpperStr and AddBackslash go through
 * it.
 */
#include "base/text_helpers.h"

#include <algorithm>
#include <limits>

namespace kelvane {

std::string CutString(std::string_view s) {
  return std::string(s.substr(0, kMaxStringLength));
}

std::string BlankControlBytes(std::string_view s) {
  std::string shown(s);
  std::transform(shown.begin(), shown.end(), shown.begin(), BlankControlByte);
  return shown;
}

std::string IntToStr(std::int32_t n) {
  return std::to_string(n);
}

std::string ZeroPad(std::uint16_t n, std::uint8_t width) {
  std::string digits = std::to_string(n);
  // The comparison also guards the subtraction, which would wrap for a number longer than width.
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::int32_t StrToInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i == s.size()) return 0;
  std::int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    value = value * 10 + (s[i] - '0');
    // One past the maximum may pass here because 2147483648 is valid behind a minus sign; the
    // check after the loop refuses it without one. Testing after each digit also keeps value far
    // from overflowing 64 bits.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return 0;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max()) return 0;
  return static_cast<std::int32_t>(value);
}

std::string Replicate(std::int16_t n, char ch) {
  if (n <= 0) return {};
  return std::string(std::min<std::size_t>(static_cast<std::size_t>(n), kMaxStringLength), ch);
}

// No cut is needed, since an 8-bit width cannot exceed 255.
std::string PadRight(std::string_view s, std::uint8_t width) {
  std::string result(s.substr(0, width));
  result.resize(width, ' ');
  return result;
}

std::string UpperStr(std::string_view s) {
  std::string result = CutString(s);
  std::transform(result.begin(), result.end(), result.begin(), UpCase);
  return result;
}

std::string AddBackslash(std::string_view s) {
  std::string result = CutString(s);
  const auto last = result.find_last_not_of(' ');
  if (last == std::string::npos || result[last] != '\\') result += '\\';
  // The appended backslash may be the 256th character, so the result is cut again.
  return CutString(result);
}

}  // namespace kelvane
