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

// Whether some description line in the first `length` bytes (which start
// where a description does) may hold `keyword`; false only when none can.
// A line's characters are its bytes between two CRs with LF bytes dropped,
// so a line can hold the keyword only where the bytes do once a to z are
// upper-cased, or where an LF inside a line (one whose byte before is
// neither CR nor LF) joins characters that stand apart in the bytes. One
// pass over the bytes settles both; an empty keyword occurs nowhere.
bool MayHoldKeyword(const std::uint8_t* bytes, std::size_t length, std::string_view keyword);

// The first position, at or after `from`, where MayHoldKeyword's rule
// finds something in the first `length` bytes (a start at which the keyword
// matches, or an LF inside a line), or `length` when there is none. A
// description that lies in the bytes from position d up to e can hold the
// keyword only if NextPossibleHit(d) is below e.
std::size_t NextPossibleHit(const std::uint8_t* bytes, std::size_t length, std::size_t from, std::string_view keyword);

// Which block loop MayHoldKeyword runs: by default the widest the processor
// has (32 bytes with AVX2, else 16). Tests choose each in turn.
enum class BlockLoop : std::uint8_t { kWidest, k16Bytes, kByteByByte };
void UseBlockLoop(BlockLoop loop);

}  // namespace kelvane
