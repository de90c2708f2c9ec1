#include "door/filebase/description_lines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/text_helpers.h"

namespace kelvane {
namespace {

constexpr std::uint8_t kNul = 0;
constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kCr = 13;

// The matching works on an upper-case copy of one line, held like a door
// string in at most 255 characters.
constexpr std::size_t kWorkingLineMax = 255;

// The upper-case form of every byte: only a to z change.
constexpr std::array<char, 256> kUpperCase = [] {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = UpCase(static_cast<char>(b));
  return table;
}();

struct Extent {
  std::size_t length = 0;  // bytes before the first NUL, at most the limit
  std::size_t crs = 0;
};

// The block loops, one set for each width a processor may have:
//   Places(at, ends)   the 32 positions from `at` (at least 1) that may be
//                      places: starts whose first and last characters match
//                      the keyword's, and LFs whose byte before is neither CR
//                      nor LF. Reads from at - 1 to 64 bytes behind at.
//   Measure(b, limit)  the extent of the description in the first `limit`
//                      bytes of b (reads up to 32 bytes behind the limit).
// The wide forms of Measure go 64 bytes at a time while no NUL is among
// them, counting CRs in byte lanes (a lane gains at most 4 a step and a
// description of 2048 bytes takes 32 steps, so none overflows); the block
// that holds the NUL, and what is left before the limit, are then gone
// through in smaller blocks, the limit stopping the description as a NUL
// does.
struct ByteByByte {
  static std::uint32_t Places(const std::uint8_t* at, const FoldedKeyword::Ends& ends) {
    std::uint32_t marks = 0;
    for (unsigned i = 0; i < 32; ++i) {
      const std::uint8_t before = *(at + i - 1);
      const bool joining_lf = at[i] == kLf && before != kCr && before != kLf;
      const bool first = at[i] == ends.first || at[i] == ends.first_other;
      const std::uint8_t last = at[i + ends.last_at];
      marks |= std::uint32_t{joining_lf || (first && (last == ends.last || last == ends.last_other))} << i;
    }
    return marks;
  }

  static Extent Measure(const std::uint8_t* bytes, std::size_t limit) {
    Extent extent;
    for (; extent.length < limit && bytes[extent.length] != kNul; ++extent.length) {
      extent.crs += bytes[extent.length] == kCr;
    }
    return extent;
  }
};

#if defined(__SSE2__)
struct Sse2 {
  static __m128i EitherEquals(__m128i bytes, std::uint8_t one, std::uint8_t other) {
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(one))),
                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(other))));
  }

  static unsigned Places16(const std::uint8_t* at, const FoldedKeyword::Ends& ends) {
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i at_last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + ends.last_at));
    const __m128i joining_lf =
        _mm_andnot_si128(EitherEquals(before, kCr, kLf), _mm_cmpeq_epi8(here, _mm_set1_epi8(static_cast<char>(kLf))));
    const __m128i starts = _mm_and_si128(EitherEquals(here, ends.first, ends.first_other),
                                         EitherEquals(at_last, ends.last, ends.last_other));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_or_si128(joining_lf, starts)));
  }

  static std::uint32_t Places(const std::uint8_t* at, const FoldedKeyword::Ends& ends) {
    return Places16(at, ends) | (std::uint32_t{Places16(at + 16, ends)} << 16);
  }

  static Extent Measure(const std::uint8_t* bytes, std::size_t limit) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
    __m128i lanes = zero;
    std::size_t at = 0;
    for (; at + 64 <= limit; at += 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 48));
      const __m128i lowest = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(lowest, zero)) != 0) break;
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(a, cr));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(b, cr));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(c, cr));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(d, cr));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    auto crs = static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    for (; at < limit; at += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
      auto stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)));
      const auto crs_here = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
      if (limit - at < 16) stops |= 1u << (limit - at);
      if (stops != 0) {
        const auto stop = static_cast<unsigned>(__builtin_ctz(stops));
        return {at + stop, crs + static_cast<std::size_t>(__builtin_popcount(crs_here & ((1u << stop) - 1)))};
      }
      crs += static_cast<std::size_t>(__builtin_popcount(crs_here));
    }
    return {limit, crs};
  }
};
#endif

#if defined(__x86_64__)
struct Avx2 {
  __attribute__((target("avx2"))) static __m256i EitherEquals(__m256i bytes, std::uint8_t one, std::uint8_t other) {
    return _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(one))),
                           _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(other))));
  }

  __attribute__((target("avx2"))) static std::uint32_t Places(const std::uint8_t* at, const FoldedKeyword::Ends& ends) {
    const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i at_last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + ends.last_at));
    const __m256i joining_lf = _mm256_andnot_si256(EitherEquals(before, kCr, kLf),
                                                   _mm256_cmpeq_epi8(here, _mm256_set1_epi8(static_cast<char>(kLf))));
    const __m256i starts = _mm256_and_si256(EitherEquals(here, ends.first, ends.first_other),
                                            EitherEquals(at_last, ends.last, ends.last_other));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(joining_lf, starts)));
  }

  __attribute__((target("avx2,popcnt,bmi"))) static Extent Measure(const std::uint8_t* bytes, std::size_t limit) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
    __m256i lanes = zero;
    std::size_t at = 0;
    for (; at + 64 <= limit; at += 64) {
      const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
      const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 32));
      if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(low, high), zero)) != 0) break;
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(low, cr));
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(high, cr));
    }
    const __m256i sums = _mm256_sad_epu8(lanes, zero);
    const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    auto crs = static_cast<std::size_t>(_mm_cvtsi128_si64(halves) + _mm_extract_epi64(halves, 1));
    for (; at < limit; at += 32) {
      const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
      auto stops = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, zero)));
      const auto crs_here = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, cr)));
      if (limit - at < 32) stops |= std::uint32_t{1} << (limit - at);
      if (stops != 0) {
        const auto stop = static_cast<unsigned>(__builtin_ctz(stops));
        return {at + stop,
                crs + static_cast<std::size_t>(__builtin_popcount(crs_here & ((std::uint32_t{1} << stop) - 1)))};
      }
      crs += static_cast<std::size_t>(__builtin_popcount(crs_here));
    }
    return {limit, crs};
  }
};

#endif

#define KELVANE_INLINE inline __attribute__((always_inline))

// The places of the buffer, found in order: no place lies from
// `searched_from` up to `next_place`, and `next_place` is one (or the
// buffer's size). A search starts over only where a question lies outside
// what is known.
template <class Blocks>
struct PlaceCursor {
  const std::uint8_t* bytes;
  std::size_t size;
  const FoldedKeyword& keyword;
  FoldedKeyword::Ends ends;
  std::size_t searched_from = SIZE_MAX;
  std::size_t next_place = 0;

  // The first place at or after `from`.
  KELVANE_INLINE std::size_t From(std::size_t from) {
    if (searched_from <= from && from <= next_place) return next_place;
    searched_from = from;
    next_place = Search(from);
    return next_place;
  }

  KELVANE_INLINE bool IsStart(std::size_t at) const {
    return at + keyword.text().size() <= size && (bytes[at] == ends.first || bytes[at] == ends.first_other) &&
           keyword.MatchesAt(bytes + at, size - at);
  }

  // Position 0 starts the buffer: an LF there begins a line.
  KELVANE_INLINE std::size_t Search(std::size_t at) const {
    if (at >= size) return size;
    if (at == 0) {
      if (IsStart(0)) return 0;
      at = 1;
    }
    for (; at < size; at += 32) {
      std::uint32_t marks = Blocks::Places(bytes + at, ends);
      if (size - at < 32) marks &= (std::uint32_t{1} << (size - at)) - 1;
      for (; marks != 0; marks &= marks - 1) {
        const std::size_t place = at + static_cast<std::size_t>(__builtin_ctz(marks));
        if ((bytes[place] == kLf && bytes[place - 1] != kCr && bytes[place - 1] != kLf) || IsStart(place)) {
          return place;
        }
      }
    }
    return size;
  }
};

// Whether a line of the description of `length` bytes at `offset` holds the
// keyword, its first place at `place`. A place that is no LF is a start
// where the keyword matches the bytes (the only other kind of place). A
// keyword that fits in a line and ends there within the description and
// within its first 255 bytes ends within its line's first 255 characters.
// Otherwise (an LF inside a line, a keyword holding a line break, a start
// late in a long line or cut off by the end) the line decides, and the
// search goes on behind it.
template <class Blocks>
KELVANE_INLINE bool DescriptionHolds(PlaceCursor<Blocks>& cursor, std::size_t offset, std::size_t length,
                                     std::size_t place) {
  const std::uint8_t* bytes = cursor.bytes;
  const FoldedKeyword& keyword = cursor.keyword;
  const std::size_t end = offset + length;
  const std::size_t size = keyword.text().size();
  while (place < end) {
    if (bytes[place] != kLf && keyword.FitsInALine() && place + size <= end &&
        place + size - offset <= kWorkingLineMax) {
      return true;
    }
    const void* cr_before = ::memrchr(bytes + offset, kCr, place - offset);
    const std::size_t line_start =
        cr_before ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr_before) - bytes) + 1 : offset;
    const void* cr_after = std::memchr(bytes + place, kCr, end - place);
    const std::size_t line_end =
        cr_after ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr_after) - bytes) : end;
    if (LineHoldsKeyword(bytes + line_start, line_end - line_start, keyword)) return true;
    if (line_end >= end) return false;
    place = cursor.From(line_end + 1);
  }
  return false;
}

template <class Blocks>
KELVANE_INLINE DescriptionsListed ListWith(const std::uint8_t* buffer, std::size_t size, const FoldedKeyword* keyword,
                                           DescriptionPlace* places, std::size_t count, std::size_t max_lines) {
  DescriptionsListed listed;
  listed.stopped_at = count;
  if (keyword != nullptr && keyword->MatchesNowhere()) return listed;
  const FoldedKeyword no_keyword;
  PlaceCursor<Blocks> cursor{buffer, size, keyword ? *keyword : no_keyword,
                             keyword ? keyword->ends() : no_keyword.ends()};
  for (std::size_t index = 0; index < count; ++index) {
    const DescriptionPlace description = places[index];
    const std::size_t offset = description.offset;
    std::size_t place = 0;
    if (keyword != nullptr) {
      place = cursor.From(offset);
      if (place >= offset + description.bytes) continue;
      // Where the descriptions follow each other, the byte before the next
      // one is the NUL that ends this one: a NUL before the place settles
      // the file without a look at its bytes.
      if (index + 1 < count) {
        const std::size_t next = places[index + 1].offset;
        if (next > offset && next <= place && buffer[next - 1] == kNul) continue;
      }
    }
    const Extent extent = Blocks::Measure(buffer + offset, description.bytes);
    if (keyword != nullptr && !DescriptionHolds(cursor, offset, extent.length, place)) continue;
    if (listed.lines + extent.crs + 1 > max_lines) {
      listed.stopped_at = index;
      return listed;
    }
    places[listed.files++] = {description.offset, static_cast<std::uint16_t>(extent.length), description.slot};
    listed.lines += extent.crs + 1;
  }
  return listed;
}

#undef KELVANE_INLINE

DescriptionsListed ListByteByByte(const std::uint8_t* buffer, std::size_t size, const FoldedKeyword* keyword,
                                  DescriptionPlace* places, std::size_t count, std::size_t max_lines) {
  return ListWith<ByteByByte>(buffer, size, keyword, places, count, max_lines);
}

#if defined(__SSE2__)
DescriptionsListed ListSse2(const std::uint8_t* buffer, std::size_t size, const FoldedKeyword* keyword,
                            DescriptionPlace* places, std::size_t count, std::size_t max_lines) {
  return ListWith<Sse2>(buffer, size, keyword, places, count, max_lines);
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2,popcnt,bmi"))) DescriptionsListed ListAvx2(const std::uint8_t* buffer, std::size_t size,
                                                                       const FoldedKeyword* keyword,
                                                                       DescriptionPlace* places, std::size_t count,
                                                                       std::size_t max_lines) {
  return ListWith<Avx2>(buffer, size, keyword, places, count, max_lines);
}
#endif

}  // namespace

DescriptionsListed ListDescriptions(const std::uint8_t* buffer, std::size_t size, const FoldedKeyword* keyword,
                                    DescriptionPlace* places, std::size_t count, std::size_t max_lines) {
  const BlockLoop loop = BlockLoopInUse();
#if defined(__x86_64__)
  if (loop == BlockLoop::kWidest) return ListAvx2(buffer, size, keyword, places, count, max_lines);
#endif
#if defined(__SSE2__)
  if (loop != BlockLoop::kByteByByte) return ListSse2(buffer, size, keyword, places, count, max_lines);
#endif
  return ListByteByByte(buffer, size, keyword, places, count, max_lines);
}

bool LineHoldsKeyword(const std::uint8_t* line, std::size_t length, const FoldedKeyword& keyword) {
  if (keyword.MatchesNowhere()) return false;
  // A line after a CR LF starts with the LF: skip it (and any more) first.
  while (length > 0 && *line == kLf) {
    ++line;
    --length;
  }
  // No LF inside: the line's bytes are its characters.
  if (length == 0 || std::memchr(line, kLf, length) == nullptr) {
    return keyword.Contains(line, std::min(length, kWorkingLineMax));
  }
  char working[kWorkingLineMax];
  std::size_t used = 0;
  for (std::size_t i = 0; i < length && used < kWorkingLineMax; ++i) {
    if (line[i] != kLf) working[used++] = kUpperCase[line[i]];
  }
  return std::string_view(working, used).find(keyword.text()) != std::string_view::npos;
}

}  // namespace kelvane
