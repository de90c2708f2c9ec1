// The window's key events as the bytes a PC keyboard sends: the XT make code
// when a key goes down (again at each repeat, as the keyboard's typematic
// repeat does), the make code plus 80h when it comes up, and the E0h prefix
// before both for the separate cursor keys, whose second byte is the same as
// that of the keypad key they copy.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace wideview {

// Appends the bytes of one key event; keys the table does not know send
// nothing.
void AppendScanCodes(const SDL_KeyboardEvent& event, std::vector<std::uint8_t>& codes);

}  // namespace wideview
