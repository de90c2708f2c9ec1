/*
 * Both helpers build a new string: one cuts or fills at the end, the other adds blanks in front
 * and never cuts.
 */
#include "setup/setup_text.h"

namespace kelvcfg {

std::string PadRight(std::string_view s, std::uint8_t width, char fill) {
  std::string result(s.substr(0, width));
  result.resize(width, fill);
  return result;
}

std::string IntToStr(std::int32_t n, std::uint8_t width) {
  std::string digits = std::to_string(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

}  // namespace kelvcfg
