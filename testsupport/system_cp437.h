// CP437 as the C library's own converter (iconv) knows it, independent of
// the door's table, so tests can check the door's conversions against it.
//
// The converter maps 00h to 7Fh to the ASCII control codes and characters
// (the screen's glyphs for them are the door's business) and 80h to FFh to
// the accented letters, box drawing and signs. On Debian it comes with the
// C library (its gconv modules); when it is missing, these throw
// std::runtime_error so that a test fails rather than passes unchecked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace testsupport {

// The UTF-8 form of CP437 bytes.
std::string SystemCp437ToUtf8(std::string_view cp437);

// The CP437 bytes of UTF-8 text; nothing when the text is no valid UTF-8
// or holds a character CP437 lacks.
std::optional<std::string> SystemUtf8ToCp437(std::string_view utf8);

}  // namespace testsupport
