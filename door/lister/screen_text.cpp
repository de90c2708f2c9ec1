/*
 * Replaces control bytes through the session helper BlankControlBytes, returning a new string.
 */
#include "door/lister/screen_text.h"

#include "door/session/text/text_helpers.h"

namespace kelvane {

std::string ShownText(std::string_view s) {
  return BlankControlBytes(s);
}

}  // namespace kelvane
