#include "door/filebase/folded_search.h"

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

bool MatchesAt(const std::uint8_t* text, std::string_view keyword) {
  for (std::size_t i = 0; i < keyword.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(keyword[i]);
    if (text[i] != c && text[i] != OtherCase(c)) return false;
  }
  return true;
}

constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

// Whether position `at` (at least 1) holds an LF inside a line, or is a start
// at which the keyword matches.
bool HitAt(const std::uint8_t* bytes, std::size_t length, std::size_t at, std::string_view keyword) {
  if (bytes[at] == kLf && bytes[at - 1] != kCr && bytes[at - 1] != kLf) return true;
  return at + keyword.size() <= length && MatchesAt(bytes + at, keyword);
}

#if defined(__SSE2__)
// The block loops of MayHoldKeyword, for a keyword of at least two
// characters: each block tests its positions for an LF inside a line (with
// the byte before each) and for a start whose first two bytes match the
// keyword's first two characters; starts that do are compared in full.
// They return the first position not tested, or 0 when they found a hit.
std::size_t ScanBlocksSse2(const std::uint8_t* bytes, std::size_t length, std::string_view keyword) {
  const auto c0 = static_cast<std::uint8_t>(keyword[0]);
  const auto c1 = static_cast<std::uint8_t>(keyword[1]);
  const __m128i first = _mm_set1_epi8(static_cast<char>(c0));
  const __m128i first_other = _mm_set1_epi8(static_cast<char>(OtherCase(c0)));
  const __m128i second = _mm_set1_epi8(static_cast<char>(c1));
  const __m128i second_other = _mm_set1_epi8(static_cast<char>(OtherCase(c1)));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  std::size_t at = 1;
  // The load of the next bytes reads one byte past the block.
  for (; at + 17 <= length; at += 16) {
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at - 1));
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
    const __m128i line_end_before = _mm_or_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(before, lf));
    const __m128i joining_lf = _mm_andnot_si128(line_end_before, _mm_cmpeq_epi8(here, lf));
    const __m128i starts =
        _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(here, first_other)),
                      _mm_or_si128(_mm_cmpeq_epi8(next, second), _mm_cmpeq_epi8(next, second_other)));
    auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(joining_lf, starts)));
    while (marks != 0) {
      if (HitAt(bytes, length, at + static_cast<std::size_t>(__builtin_ctz(marks)), keyword)) return 0;
      marks &= marks - 1;
    }
  }
  return at;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) std::size_t ScanBlocksAvx2(const std::uint8_t* bytes, std::size_t length,
                                                           std::string_view keyword) {
  const auto c0 = static_cast<std::uint8_t>(keyword[0]);
  const auto c1 = static_cast<std::uint8_t>(keyword[1]);
  const __m256i first = _mm256_set1_epi8(static_cast<char>(c0));
  const __m256i first_other = _mm256_set1_epi8(static_cast<char>(OtherCase(c0)));
  const __m256i second = _mm256_set1_epi8(static_cast<char>(c1));
  const __m256i second_other = _mm256_set1_epi8(static_cast<char>(OtherCase(c1)));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  std::size_t at = 1;
  for (; at + 33 <= length; at += 32) {
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at - 1));
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 1));
    const __m256i line_end_before = _mm256_or_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(before, lf));
    const __m256i joining_lf = _mm256_andnot_si256(line_end_before, _mm256_cmpeq_epi8(here, lf));
    const __m256i starts =
        _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(here, first_other)),
                         _mm256_or_si256(_mm256_cmpeq_epi8(next, second), _mm256_cmpeq_epi8(next, second_other)));
    auto marks = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(joining_lf, starts)));
    while (marks != 0) {
      if (HitAt(bytes, length, at + static_cast<std::size_t>(__builtin_ctz(marks)), keyword)) return 0;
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

// The first position the byte-by-byte tail must look at, or 0 after a hit.
std::size_t ScanBlocks(const std::uint8_t* bytes, std::size_t length, std::string_view keyword) {
  if (keyword.size() < 2 || g_block_loop == BlockLoop::kByteByByte) return 1;
#if defined(__x86_64__)
  if (g_block_loop == BlockLoop::kWidest && HasAvx2()) return ScanBlocksAvx2(bytes, length, keyword);
#endif
#if defined(__SSE2__)
  return ScanBlocksSse2(bytes, length, keyword);
#else
  return 1;
#endif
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
  // Sixteen starts at a time: a start is a candidate when its first two
  // bytes match the keyword's first two characters; candidates are then
  // compared in full. The second load reads one byte further, so the block
  // loop stops where that byte would lie beyond the text.
  if (k >= 2) {
    const auto c0 = static_cast<std::uint8_t>(keyword[0]);
    const auto c1 = static_cast<std::uint8_t>(keyword[1]);
    const __m128i first = _mm_set1_epi8(static_cast<char>(c0));
    const __m128i first_other = _mm_set1_epi8(static_cast<char>(OtherCase(c0)));
    const __m128i second = _mm_set1_epi8(static_cast<char>(c1));
    const __m128i second_other = _mm_set1_epi8(static_cast<char>(OtherCase(c1)));
    for (; start + 17 <= length && start <= last_start; start += 16) {
      const __m128i at0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start));
      const __m128i at1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + start + 1));
      const __m128i hit0 = _mm_or_si128(_mm_cmpeq_epi8(at0, first), _mm_cmpeq_epi8(at0, first_other));
      const __m128i hit1 = _mm_or_si128(_mm_cmpeq_epi8(at1, second), _mm_cmpeq_epi8(at1, second_other));
      auto candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(hit0, hit1)));
      while (candidates != 0) {
        const std::size_t at = start + static_cast<std::size_t>(__builtin_ctz(candidates));
        if (at <= last_start && MatchesAt(text + at, keyword)) return true;
        candidates &= candidates - 1;
      }
    }
  }
#endif
  for (; start <= last_start; ++start) {
    if (MatchesAt(text + start, keyword)) return true;
  }
  return false;
}

bool MayHoldKeyword(const std::uint8_t* bytes, std::size_t length, std::string_view keyword) {
  if (keyword.empty() || length == 0) return false;
  // Upper-cased text holds no a to z: such a keyword matches nowhere, and
  // only an LF inside a line can count.
  for (const char c : keyword) {
    if (c >= 'a' && c <= 'z') {
      for (std::size_t at = 1; at < length; ++at) {
        if (bytes[at] == kLf && bytes[at - 1] != kCr && bytes[at - 1] != kLf) return true;
      }
      return false;
    }
  }
  // Position 0 starts a description: an LF there begins a line.
  if (keyword.size() <= length && MatchesAt(bytes, keyword)) return true;
  std::size_t at = ScanBlocks(bytes, length, keyword);
  if (at == 0) return true;
  for (; at < length; ++at) {
    if (HitAt(bytes, length, at, keyword)) return true;
  }
  return false;
}

}  // namespace kelvane
