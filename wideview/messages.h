// The viewer's two texts, byte for byte as they are printed.
#pragma once

#include <string_view>

namespace wideview {

// Printed instead of the picture when there is no EGA-class colour display.
inline constexpr std::string_view kAdapterMessage = "\n\rColor EGA required for this Wide ANSI viewer\n\r\n";

// Printed at every end of the program.
inline constexpr std::string_view kCredits =
    "WIDEVIEW 1.0 - the wide picture viewer of the Kelvane file door\r\n"
    "Smooth pixel scrolling of one 400-column text picture\r\n"
    "Written by the Kelvane developers; free to copy and pass on\r\n";

}  // namespace wideview
