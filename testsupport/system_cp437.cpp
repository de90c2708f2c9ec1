/*
 * Converts whole texts between CP437 and UTF-8 through iconv. Both public functions share Convert
 * and differ in how they treat a refused text: one throws, the other returns nothing.
 */
#include "testsupport/system_cp437.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace testsupport {

namespace {

// Runs a whole text through a fresh converter; nothing when it refuses a byte.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view text) {
  iconv_t converter = iconv_open(to, from);
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("no iconv converter from ") + from + " to " + to);
  }
  std::string in(text);
  // Four bytes out for each byte in is enough both ways: the single byte B0h becomes three UTF-8
  // bytes, so out_left ends at 5 of 8 and the text is cut to 3.
  std::string out(text.size() * 4 + 4, '\0');
  char* in_ptr = in.data();
  char* out_ptr = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  const std::size_t result = iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::string SystemCp437ToUtf8(std::string_view cp437) {
  std::optional<std::string> utf8 = Convert("UTF-8", "CP437", cp437);
  if (!utf8) throw std::runtime_error("iconv refused CP437 bytes");
  return *utf8;
}

std::optional<std::string> SystemUtf8ToCp437(std::string_view utf8) {
  return Convert("CP437", "UTF-8", utf8);
}

}  // namespace testsupport
