#include "door/filebase/folded_search.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvane {
namespace {

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

// The byte that also matches keyword character c: its lower-case form for
// A to Z, otherwise c itself.
constexpr std::uint8_t OtherCase(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c | 0x20) : c;
}

bool MatchesAtByteByByte(const std::uint8_t* text, std::string_view keyword) {
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(keyword[i]);
    if (text[i] != c && text[i] != OtherCase(c)) return false;
  }
  return true;
}

#if defined(__SSE2__)
// Sixteen bytes with a to z upper-cased: a keyword character (never a to z)
// matches a byte exactly when it equals the byte's upper-cased form.
__m128i UpperCased(__m128i bytes) {
  const __m128i from_a = _mm_sub_epi8(bytes, _mm_set1_epi8('a'));
  const __m128i lower = _mm_cmpeq_epi8(_mm_min_epu8(from_a, _mm_set1_epi8(25)), from_a);
  return _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}
#endif

#if defined(__x86_64__)
bool HasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

BlockLoop g_block_loop = BlockLoop::kWidest;

}  // namespace

FoldedKeyword::FoldedKeyword(std::string_view keyword) : keyword_(keyword) {
  fits_in_a_line_ = keyword.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
  if (keyword.empty()) return;
  matches_nowhere_ = std::any_of(keyword.begin(), keyword.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  ends_.first = static_cast<std::uint8_t>(keyword[0]);
  ends_.first_other = OtherCase(ends_.first);
  ends_.last_at = keyword.size() <= 33 ? keyword.size() - 1 : 0;
  ends_.last = static_cast<std::uint8_t>(keyword[ends_.last_at]);
  ends_.last_other = OtherCase(ends_.last);
  if (keyword.size() <= 32) {
    std::memcpy(padded_, keyword.data(), keyword.size());
    needed_ = keyword.size() == 32 ? ~0u : (1u << keyword.size()) - 1;
  }
}

// The comparisons, on the prepared keyword's parts.
struct KeywordComparisons {
  // Whether the keyword (no a to z in it) matches at `text`, whose `room`
  // bytes from there may be read (at least the keyword's length).
  static bool MatchesAt(const std::uint8_t* text, std::size_t room, const FoldedKeyword& needle) {
    // A few bytes are compared faster one by one than in blocks.
    if (needle.keyword_.size() < 4) return MatchesAtByteByByte(text, needle.keyword_);
#if defined(__SSE2__)
    // One block of sixteen, or two, where the bytes allow, only the
    // keyword's own bytes compared.
    if (needle.needed_ != 0 && needle.keyword_.size() <= 16 && room >= 16) {
      const __m128i text_low = UpperCased(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)));
      const __m128i keyword_low = _mm_load_si128(reinterpret_cast<const __m128i*>(needle.padded_));
      const auto equal = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(text_low, keyword_low)));
      return (equal & needle.needed_) == needle.needed_;
    }
    if (needle.needed_ != 0 && room >= 32) {
      const __m128i low = UpperCased(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)));
      const __m128i high = UpperCased(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16)));
      const __m128i keyword_low = _mm_load_si128(reinterpret_cast<const __m128i*>(needle.padded_));
      const __m128i keyword_high = _mm_load_si128(reinterpret_cast<const __m128i*>(needle.padded_ + 16));
      const auto equal_low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, keyword_low)));
      const auto equal_high = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, keyword_high)));
      return ((equal_low | (equal_high << 16)) & needle.needed_) == needle.needed_;
    }
#endif
    return MatchesAtByteByByte(text, needle.keyword_);
  }

  // Whether position `at` (at least 1) holds an LF inside a line, or is a
  // start at which the keyword matches.
  static bool HitAt(const std::uint8_t* bytes, std::size_t length, std::size_t at, const FoldedKeyword& needle) {
    if (bytes[at] == kLf && bytes[at - 1] != kCr && bytes[at - 1] != kLf) return true;
    return (bytes[at] == needle.ends_.first || bytes[at] == needle.ends_.first_other) &&
           at + needle.keyword_.size() <= length && MatchesAt(bytes + at, length - at, needle);
  }

  // The block loops of NextPossibleHit: each block tests its positions for
  // an LF inside a line (with the byte before each) and for a start whose
  // first byte matches the keyword's first character and whose byte at the
  // keyword's last character matches that one; starts that do are compared
  // in full. Testing the two ends rather than the first two characters
  // keeps a text that holds the keyword's beginning on every line (a near
  // miss) from making every line a full comparison. They start at `at` (at
  // least 1) and return the first position not tested, or, with `hit` set,
  // the position of the first hit.
#if defined(__SSE2__)
  static std::size_t ScanBlocksSse2(const std::uint8_t* bytes, std::size_t length, std::size_t at,
                                    const FoldedKeyword& needle, bool& hit) {
    const std::string_view keyword = needle.keyword_;
    const std::size_t last = keyword.size() - 1;
    const auto cn = static_cast<std::uint8_t>(keyword[last]);
    const __m128i first = _mm_set1_epi8(static_cast<char>(needle.ends_.first));
    const __m128i first_other = _mm_set1_epi8(static_cast<char>(needle.ends_.first_other));
    const __m128i end = _mm_set1_epi8(static_cast<char>(cn));
    const __m128i end_other = _mm_set1_epi8(static_cast<char>(OtherCase(cn)));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
    // The load at the keyword's last character reads that far past the block.
    for (; at + 16 + last <= length; at += 16) {
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at - 1));
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      const __m128i at_end = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + last));
      const __m128i line_end_before = _mm_or_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(before, lf));
      const __m128i joining_lf = _mm_andnot_si128(line_end_before, _mm_cmpeq_epi8(here, lf));
      const __m128i starts =
          _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(here, first_other)),
                        _mm_or_si128(_mm_cmpeq_epi8(at_end, end), _mm_cmpeq_epi8(at_end, end_other)));
      auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(joining_lf, starts)));
      while (marks != 0) {
        const std::size_t position = at + static_cast<std::size_t>(__builtin_ctz(marks));
        if (HitAt(bytes, length, position, needle)) {
          hit = true;
          return position;
        }
        marks &= marks - 1;
      }
    }
    return at;
  }
#endif

#if defined(__x86_64__)
  __attribute__((target("avx2"))) static std::size_t ScanBlocksAvx2(const std::uint8_t* bytes, std::size_t length,
                                                                    std::size_t at, const FoldedKeyword& needle,
                                                                    bool& hit) {
    const std::string_view keyword = needle.keyword_;
    const std::size_t last = keyword.size() - 1;
    const auto cn = static_cast<std::uint8_t>(keyword[last]);
    const __m256i first = _mm256_set1_epi8(static_cast<char>(needle.ends_.first));
    const __m256i first_other = _mm256_set1_epi8(static_cast<char>(needle.ends_.first_other));
    const __m256i end = _mm256_set1_epi8(static_cast<char>(cn));
    const __m256i end_other = _mm256_set1_epi8(static_cast<char>(OtherCase(cn)));
    const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
    for (; at + 32 + last <= length; at += 32) {
      const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at - 1));
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
      const __m256i at_end = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + last));
      const __m256i line_end_before = _mm256_or_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(before, lf));
      const __m256i joining_lf = _mm256_andnot_si256(line_end_before, _mm256_cmpeq_epi8(here, lf));
      const __m256i starts =
          _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(here, first_other)),
                           _mm256_or_si256(_mm256_cmpeq_epi8(at_end, end), _mm256_cmpeq_epi8(at_end, end_other)));
      auto marks = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(joining_lf, starts)));
      while (marks != 0) {
        const std::size_t position = at + static_cast<std::size_t>(__builtin_ctz(marks));
        if (HitAt(bytes, length, position, needle)) {
          hit = true;
          return position;
        }
        marks &= marks - 1;
      }
    }
    return at;
  }
#endif

  // The first possible hit at or after `at` (at least 1), or `length`.
  static std::size_t FindHit(const std::uint8_t* bytes, std::size_t length, std::size_t at,
                             const FoldedKeyword& needle) {
    bool hit = false;
    [[maybe_unused]] const BlockLoop loop = BlockLoopInUse();
#if defined(__x86_64__)
    if (loop == BlockLoop::kWidest) {
      at = ScanBlocksAvx2(bytes, length, at, needle, hit);
      if (hit) return at;
    }
#endif
#if defined(__SSE2__)
    // What the wider loop left is shorter than its block: in blocks of 16
    // where they fit.
    if (loop != BlockLoop::kByteByByte) {
      at = ScanBlocksSse2(bytes, length, at, needle, hit);
      if (hit) return at;
    }
#endif
    for (; at < length; ++at) {
      if (HitAt(bytes, length, at, needle)) return at;
    }
    return length;
  }
};

bool FoldedKeyword::Contains(const std::uint8_t* text, std::size_t length) const {
  const std::size_t k = keyword_.size();
  if (matches_nowhere_ || k > length) return false;
  const std::size_t last_start = length - k;
  std::size_t start = 0;
  const std::uint8_t c0 = ends_.first;
  const std::uint8_t c0_other = ends_.first_other;
#if defined(__SSE2__)
  // Sixteen starts at a time: a start is a candidate when its first byte
  // matches the keyword's first character and the byte at its last
  // character matches that one; candidates are then compared in full. The
  // load at the last character reads k - 1 bytes further, so the block loop
  // stops where those would lie beyond the text.
  {
    const std::size_t last = k - 1;
    const auto cn = static_cast<std::uint8_t>(keyword_[last]);
    const __m128i first = _mm_set1_epi8(static_cast<char>(c0));
    const __m128i first_other = _mm_set1_epi8(static_cast<char>(c0_other));
    const __m128i end = _mm_set1_epi8(static_cast<char>(cn));
    const __m128i end_other = _mm_set1_epi8(static_cast<char>(OtherCase(cn)));
    for (; start + 16 + last <= length; start += 16) {
      const __m128i at0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start));
      const __m128i atn = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start + last));
      const __m128i hit0 = _mm_or_si128(_mm_cmpeq_epi8(at0, first), _mm_cmpeq_epi8(at0, first_other));
      const __m128i hitn = _mm_or_si128(_mm_cmpeq_epi8(atn, end), _mm_cmpeq_epi8(atn, end_other));
      auto candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(hit0, hitn)));
      while (candidates != 0) {
        const std::size_t at = start + static_cast<std::size_t>(__builtin_ctz(candidates));
        if (KeywordComparisons::MatchesAt(text + at, length - at, *this)) return true;
        candidates &= candidates - 1;
      }
    }
  }
#endif
  for (; start <= last_start; ++start) {
    if ((text[start] == c0 || text[start] == c0_other) && MatchesAtByteByByte(text + start, keyword_)) {
      return true;
    }
  }
  return false;
}

std::size_t FoldedKeyword::NextPossibleHit(const std::uint8_t* bytes, std::size_t length, std::size_t from) const {
  if (keyword_.empty() || from >= length) return length;
  // A keyword that matches nowhere leaves only an LF inside a line to count.
  if (matches_nowhere_) {
    for (std::size_t at = std::max<std::size_t>(from, 1); at < length; ++at) {
      if (bytes[at] == kLf && bytes[at - 1] != kCr && bytes[at - 1] != kLf) return at;
    }
    return length;
  }
  // Position 0 starts a description: an LF there begins a line.
  if (from == 0) {
    if (keyword_.size() <= length && (bytes[0] == ends_.first || bytes[0] == ends_.first_other) &&
        KeywordComparisons::MatchesAt(bytes, length, *this)) {
      return 0;
    }
    from = 1;
  }
  return KeywordComparisons::FindHit(bytes, length, from, *this);
}

bool FoldedKeyword::MatchesAt(const std::uint8_t* text, std::size_t room) const {
  return !matches_nowhere_ && KeywordComparisons::MatchesAt(text, room, *this);
}

void UseBlockLoop(BlockLoop loop) {
  g_block_loop = loop;
}

BlockLoop BlockLoopInUse() {
#if defined(__x86_64__)
  if (g_block_loop == BlockLoop::kWidest && !HasAvx2()) return BlockLoop::k16Bytes;
#endif
  return g_block_loop;
}

bool ContainsFolded(const std::uint8_t* text, std::size_t length, std::string_view keyword) {
  return FoldedKeyword(keyword).Contains(text, length);
}

std::size_t NextPossibleHit(const std::uint8_t* bytes, std::size_t length, std::size_t from, std::string_view keyword) {
  return FoldedKeyword(keyword).NextPossibleHit(bytes, length, from);
}

bool MayHoldKeyword(const std::uint8_t* bytes, std::size_t length, std::string_view keyword) {
  return NextPossibleHit(bytes, length, 0, keyword) < length;
}

}  // namespace kelvane
