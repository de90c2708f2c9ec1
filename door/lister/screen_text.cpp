#include "door/lister/screen_text.h"

#include <algorithm>

namespace kelvane {

std::string ShownText(std::string_view s) {
  std::string shown(s);
  std::transform(shown.begin(), shown.end(), shown.begin(), ShownByte);
  return shown;
}

}  // namespace kelvane
