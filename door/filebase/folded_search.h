// Finding a search keyword in description bytes.
//
// The keyword is in upper case; a byte of the text matches a keyword
// character when it equals it, or when it is the lower-case form of a letter
// A to Z. No other byte changes case (accented letters of code page 437
// included), as with UpperStr.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvane {

// Whether `keyword` occurs in the first `length` bytes of `text` once a to z
// there are upper-cased; an empty keyword, or one holding a lower-case
// letter, occurs nowhere.
bool ContainsFolded(const std::uint8_t* text, std::size_t length, std::string_view keyword);

}  // namespace kelvane
