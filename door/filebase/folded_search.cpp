#include "door/filebase/folded_search.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace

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

}  // namespace kelvane
