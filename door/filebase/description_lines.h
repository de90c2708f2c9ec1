// Going through the descriptions the area loader holds: which files are
// listed, and with how many lines.
//
// A description runs from its DescPtr to the first NUL byte, at most 2048
// bytes (fewer where the description file ends). CR ends a line and belongs
// to it, so a description with n CRs has n + 1 lines. A line holds the
// keyword when the keyword is a contiguous part of its characters once LF
// bytes are dropped and a to z upper-cased, within the line's first 255
// characters.
//
// ListDescriptions goes through the descriptions of one buffer in file order
// in blocks of 32 or 64 bytes. Without a keyword it only finds each
// description's end and counts its CRs. With one it first looks for the
// places where the keyword may be found (NextPossibleHit's rule: a start
// where the keyword matches the bytes, or an LF inside a line), once for all
// the descriptions, from where the last search stopped: a description that
// holds no place is settled without a look at its bytes, and one that does
// is decided by the lines around its places.
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/filebase/folded_search.h"

namespace kelvane {

// The blocks are read whole: the buffer must be readable, and hold zeros,
// this many bytes behind its end.
inline constexpr std::size_t kDescriptionReadsBehind = 128;

// One description of the buffer: going in, where it lies and how many bytes
// a read of up to 2048 bytes at its DescPtr delivers (`bytes`); coming out,
// for a listed file, its length up to the NUL. `slot` is the header slot of
// its file.
struct DescriptionPlace {
  std::uint32_t offset = 0;
  std::uint16_t bytes = 0;
  std::uint16_t slot = 0;
};

struct DescriptionsListed {
  std::size_t files = 0;  // the first `files` places now describe the listed files
  std::size_t lines = 0;  // their lines, all told
  // The index of the first description whose lines did not all fit (the
  // rest were not looked at); the count of descriptions when all fitted.
  std::size_t stopped_at = 0;
};

// Goes through `count` descriptions of the `size` bytes of `buffer`, in
// order, and lists each that holds `keyword` (each, without one) while all
// its lines fit in `max_lines` with those listed before it, writing the
// listed files over the first places. The block loop is the one
// BlockLoopInUse says.
DescriptionsListed ListDescriptions(const std::uint8_t* buffer, std::size_t size, const FoldedKeyword* keyword,
                                    DescriptionPlace* places, std::size_t count, std::size_t max_lines);

// Whether one line (its bytes between two CRs, LF bytes included) holds the
// keyword.
bool LineHoldsKeyword(const std::uint8_t* line, std::size_t length, const FoldedKeyword& keyword);

}  // namespace kelvane
