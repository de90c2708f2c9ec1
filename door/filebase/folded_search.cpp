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

// The keyword as the comparisons use it: its bytes, and, made when a first
// comparison needs them, in blocks of sixteen padded with zeros with the
// bits of the bytes that count. Most texts a search looks at offer no start
// to compare, and cost nothing more.
struct Needle {
  std::string_view keyword;
  std::uint8_t first = 0;        // the keyword's first character
  std::uint8_t first_other = 0;  // and the byte that also matches it
#if defined(__SSE2__)
  mutable bool blocks_made = false;
  mutable __m128i low{};
  mutable __m128i high{};
  mutable std::uint32_t needed = 0;

  void MakeBlocks() const {
    blocks_made = true;
    if (keyword.size() > 32) return;
    alignas(16) std::uint8_t padded[32] = {};
    std::memcpy(padded, keyword.data(), keyword.size());
    low = _mm_load_si128(reinterpret_cast<const __m128i*>(padded));
    high = _mm_load_si128(reinterpret_cast<const __m128i*>(padded + 16));
    needed = keyword.size() == 32 ? ~0u : (1u << keyword.size()) - 1;
  }
#endif

  explicit Needle(std::string_view text) : keyword(text) {
    if (!text.empty()) {
      first = static_cast<std::uint8_t>(text[0]);
      first_other = OtherCase(first);
    }
  }
};

// Whether the keyword (no a to z in it) matches at `text`, whose `room`
// bytes from there may be read (at least the keyword's length).
bool MatchesAt(const std::uint8_t* text, std::size_t room, const Needle& needle) {
  // A few bytes are compared faster one by one than the blocks are made.
  if (needle.keyword.size() < 4) return MatchesAtByteByByte(text, needle.keyword);
#if defined(__SSE2__)
  // Two blocks of sixteen where the bytes allow, only the keyword's own
  // bytes compared.
  if (!needle.blocks_made) needle.MakeBlocks();
  if (needle.needed != 0 && room >= 32) {
    const __m128i low = UpperCased(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)));
    const __m128i high = UpperCased(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16)));
    const auto equal_low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, needle.low)));
    const auto equal_high = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, needle.high)));
    return ((equal_low | (equal_high << 16)) & needle.needed) == needle.needed;
  }
#endif
  return MatchesAtByteByByte(text, needle.keyword);
}

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

// Whether position `at` (at least 1) holds an LF inside a line, or is a start
// at which the keyword matches.
bool HitAt(const std::uint8_t* bytes, std::size_t length, std::size_t at, const Needle& needle) {
  if (bytes[at] == kLf && bytes[at - 1] != kCr && bytes[at - 1] != kLf) return true;
  return (bytes[at] == needle.first || bytes[at] == needle.first_other) && at + needle.keyword.size() <= length &&
         MatchesAt(bytes + at, length - at, needle);
}

// The block loops of MayHoldKeyword: each block tests its positions for an
// LF inside a line (with the byte before each) and for a start whose first
// byte matches the keyword's first character and whose byte at the
// keyword's last character matches that one; starts that do are compared in
// full. Testing the two ends rather than the first two characters keeps a
// text that holds the keyword's beginning on every line (a near miss) from
// making every line a full comparison. They start at `at` (at least 1) and
// return the first position not tested, or, with `hit` set, the position of
// the first hit.
#if defined(__SSE2__)
std::size_t ScanBlocksSse2(const std::uint8_t* bytes, std::size_t length, std::size_t at, const Needle& needle,
                           bool& hit) {
  const std::string_view keyword = needle.keyword;
  const std::size_t last = keyword.size() - 1;
  const auto c0 = static_cast<std::uint8_t>(keyword[0]);
  const auto cn = static_cast<std::uint8_t>(keyword[last]);
  const __m128i first = _mm_set1_epi8(static_cast<char>(c0));
  const __m128i first_other = _mm_set1_epi8(static_cast<char>(OtherCase(c0)));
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
    const __m128i starts = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(here, first_other)),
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
__attribute__((target("avx2"))) std::size_t ScanBlocksAvx2(const std::uint8_t* bytes, std::size_t length,
                                                           std::size_t at, const Needle& needle, bool& hit) {
  const std::string_view keyword = needle.keyword;
  const std::size_t last = keyword.size() - 1;
  const auto c0 = static_cast<std::uint8_t>(keyword[0]);
  const auto cn = static_cast<std::uint8_t>(keyword[last]);
  const __m256i first = _mm256_set1_epi8(static_cast<char>(c0));
  const __m256i first_other = _mm256_set1_epi8(static_cast<char>(OtherCase(c0)));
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

bool HasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

BlockLoop g_block_loop = BlockLoop::kWidest;

// The first possible hit at or after `at` (at least 1), or `length`.
std::size_t FindHit(const std::uint8_t* bytes, std::size_t length, std::size_t at, const Needle& needle) {
  bool hit = false;
#if defined(__x86_64__)
  if (g_block_loop == BlockLoop::kWidest && HasAvx2()) {
    at = ScanBlocksAvx2(bytes, length, at, needle, hit);
    if (hit) return at;
  }
#endif
#if defined(__SSE2__)
  // What the wider loop left is shorter than its block: in blocks of 16
  // where they fit.
  if (g_block_loop != BlockLoop::kByteByByte) {
    at = ScanBlocksSse2(bytes, length, at, needle, hit);
    if (hit) return at;
  }
#endif
  for (; at < length; ++at) {
    if (HitAt(bytes, length, at, needle)) return at;
  }
  return length;
}

}  // namespace

void UseBlockLoop(BlockLoop loop) {
  g_block_loop = loop;
}

bool ContainsFolded(const std::uint8_t* text, std::size_t length, std::string_view keyword) {
  const std::size_t k = keyword.size();
  if (k == 0 || k > length) return false;
  // Upper-cased text holds no a to z, so a keyword with one of them never matches.
  for (const char c : keyword) {
    if (c >= 'a' && c <= 'z') return false;
  }
  const std::size_t last_start = length - k;
  std::size_t start = 0;
#if defined(__SSE2__)
  // Sixteen starts at a time: a start is a candidate when its first byte
  // matches the keyword's first character and the byte at its last
  // character matches that one; candidates are then compared in full. The
  // load at the last character reads k - 1 bytes further, so the block loop
  // stops where those would lie beyond the text.
  {
    const Needle needle(keyword);
    const std::size_t last = k - 1;
    const auto c0 = static_cast<std::uint8_t>(keyword[0]);
    const auto cn = static_cast<std::uint8_t>(keyword[last]);
    const __m128i first = _mm_set1_epi8(static_cast<char>(c0));
    const __m128i first_other = _mm_set1_epi8(static_cast<char>(OtherCase(c0)));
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
        if (MatchesAt(text + at, length - at, needle)) return true;
        candidates &= candidates - 1;
      }
    }
  }
#endif
  const auto c0 = static_cast<std::uint8_t>(keyword[0]);
  const std::uint8_t c0_other = OtherCase(c0);
  for (; start <= last_start; ++start) {
    if ((text[start] == c0 || text[start] == c0_other) && MatchesAtByteByByte(text + start, keyword)) return true;
  }
  return false;
}

std::size_t NextPossibleHit(const std::uint8_t* bytes, std::size_t length, std::size_t from, std::string_view keyword) {
  if (keyword.empty() || from >= length) return length;
  // Upper-cased text holds no a to z: such a keyword matches nowhere, and
  // only an LF inside a line can count.
  for (const char c : keyword) {
    if (c >= 'a' && c <= 'z') {
      for (std::size_t at = std::max<std::size_t>(from, 1); at < length; ++at) {
        if (bytes[at] == kLf && bytes[at - 1] != kCr && bytes[at - 1] != kLf) return at;
      }
      return length;
    }
  }
  const Needle needle(keyword);
  // Position 0 starts a description: an LF there begins a line.
  if (from == 0) {
    if (keyword.size() <= length && (bytes[0] == needle.first || bytes[0] == needle.first_other) &&
        MatchesAt(bytes, length, needle)) {
      return 0;
    }
    from = 1;
  }
  return FindHit(bytes, length, from, needle);
}

bool MayHoldKeyword(const std::uint8_t* bytes, std::size_t length, std::string_view keyword) {
  return NextPossibleHit(bytes, length, 0, keyword) < length;
}

}  // namespace kelvane
