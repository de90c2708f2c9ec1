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

// A keyword made ready once for the many texts a search looks at: what
// ContainsFolded and NextPossibleHit do, without preparing the keyword again
// for each text. It refers to the keyword's bytes, which must outlive it.
class FoldedKeyword {
 public:
  explicit FoldedKeyword(std::string_view keyword = {});

  std::string_view text() const { return keyword_; }
  // Empty, or holding a lower-case letter: upper-cased text never holds it.
  bool MatchesNowhere() const { return matches_nowhere_; }
  // Holds none of CR, LF and NUL: where it matches description bytes, it
  // lies inside one line.
  bool FitsInALine() const { return fits_in_a_line_; }

  // What block loops test a start by before comparing it in full: its
  // first byte against the keyword's first character and its byte
  // `last_at` further against the character there (the keyword's last, or
  // its first again for a keyword longer than 33), each also matched by
  // the lower-case form of a letter A to Z.
  struct Ends {
    std::uint8_t first = 0;
    std::uint8_t first_other = 0;
    std::uint8_t last = 0;
    std::uint8_t last_other = 0;
    std::size_t last_at = 0;
  };
  const Ends& ends() const { return ends_; }

  // Whether the keyword matches at `text` once a to z there are
  // upper-cased; `room` bytes from there may be read, at least the
  // keyword's length. False for a keyword that matches nowhere.
  bool MatchesAt(const std::uint8_t* text, std::size_t room) const;

  // ContainsFolded(text, length, keyword).
  bool Contains(const std::uint8_t* text, std::size_t length) const;
  // NextPossibleHit(bytes, length, from, keyword).
  std::size_t NextPossibleHit(const std::uint8_t* bytes, std::size_t length, std::size_t from) const;

 private:
  friend struct KeywordComparisons;

  std::string_view keyword_;
  bool matches_nowhere_ = true;
  bool fits_in_a_line_ = true;
  Ends ends_{};
  // A keyword of at most 32 characters in two blocks of sixteen, padded
  // with zeros, and the bits of the bytes that count.
  std::uint32_t needed_ = 0;
  alignas(16) std::uint8_t padded_[32] = {};
};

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

// Which block loop MayHoldKeyword and the area loader's count of lines run:
// by default the widest the processor has (32 bytes with AVX2, else 16).
// Tests choose each in turn.
enum class BlockLoop : std::uint8_t { kWidest, k16Bytes, kByteByByte };
void UseBlockLoop(BlockLoop loop);
// The loop that runs: the one chosen, kWidest only where the processor has
// AVX2 (elsewhere it runs as k16Bytes).
BlockLoop BlockLoopInUse();

}  // namespace kelvane
