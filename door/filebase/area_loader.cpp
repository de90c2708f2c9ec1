#include "door/filebase/area_loader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "door/filebase/folded_search.h"
#include "door/session/text/text_helpers.h"

namespace kelvane {
namespace {

constexpr std::uint8_t kNul = 0;
constexpr std::uint8_t kCr = 13;
constexpr std::uint8_t kLf = 10;

// The matching works on an upper-case copy of one line, held like a door
// string in at most 255 characters.
constexpr std::size_t kWorkingLineMax = 255;

// The upper-case form of every byte: only a to z change.
constexpr std::array<char, 256> kUpperCase = [] {
  std::array<char, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = UpCase(static_cast<char>(b));
  return table;
}();

// Whether the keyword occurs in one description line (the bytes between two
// CRs): LF bytes are dropped, a to z upper-cased, and only the line's first
// 255 characters take part.
bool LineHolds(const std::uint8_t* line, std::size_t length, std::string_view keyword) {
  if (keyword.empty()) return false;
  // A line after a CR LF starts with the LF: skip it (and any more) first.
  while (length > 0 && *line == kLf) {
    ++line;
    --length;
  }
  // No LF inside: the line's bytes are its characters.
  if (length == 0 || std::memchr(line, kLf, length) == nullptr) {
    return ContainsFolded(line, std::min(length, kWorkingLineMax), keyword);
  }
  char working[kWorkingLineMax];
  std::size_t used = 0;
  for (std::size_t i = 0; i < length && used < kWorkingLineMax; ++i) {
    if (line[i] != kLf) working[used++] = kUpperCase[line[i]];
  }
  return std::string_view(working, used).find(keyword) != std::string_view::npos;
}

// How many bytes from `offset` a read into `room` bytes asks for: no more
// than a regular file held when it was opened, so that the read that reaches
// its end is not followed by another that only finds it. A size of 0 is no
// guide (files of /proc and some network file systems say 0 and hold bytes).
std::size_t ReadSize(const platform::DosFile& file, std::uint64_t offset, std::size_t room) {
  const std::optional<std::uint64_t> size = file.size_when_opened();
  if (!size || *size == 0) return room;
  return *size > offset ? static_cast<std::size_t>(std::min<std::uint64_t>(room, *size - offset)) : 0;
}

AreaLoadResult Outcome(AreaLoadOutcome outcome, platform::FileFailure failure = {}) {
  AreaLoadResult result;
  result.outcome = outcome;
  result.failure = std::move(failure);
  return result;
}

}  // namespace

std::string MakeSearchKeyword(std::string_view typed) {
  return UpperStr(typed.substr(0, kSearchKeywordMax));
}

namespace {

// The bytes [begin, begin + bytes.size()) of a description file, read in
// one go; reaches_end when no byte of the file lies behind them.
struct TextSpan {
  std::uint64_t begin = 0;
  std::span<const std::uint8_t> bytes;
  bool reaches_end = false;
};

// Marks every CR and NUL byte of `bytes`, one bit a byte: word i / 64 holds
// bit i % 64 for byte i. One pass over the bytes, in the widest blocks the
// processor has, so that the descriptions are cut into lines from the marks.
void MarkTailScalar(const std::uint8_t* data, std::size_t count, MarkWord& word) {
  word = {};
  for (std::size_t i = 0; i < count; ++i) {
    word.cr |= std::uint64_t{data[i] == kCr} << i;
    word.nul |= std::uint64_t{data[i] == kNul} << i;
  }
}

#if defined(__SSE2__)
std::size_t MarkBlocksSse2(const std::uint8_t* data, std::size_t size, MarkWord* words) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
  const __m128i zero = _mm_setzero_si128();
  std::size_t at = 0;
  for (; at + 64 <= size; at += 64, ++words) {
    std::uint64_t crs = 0;
    std::uint64_t nuls = 0;
    for (int part = 0; part < 4; ++part) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + 16 * part));
      crs |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)))} << (16 * part);
      nuls |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, zero)))} << (16 * part);
    }
    words->cr = crs;
    words->nul = nuls;
  }
  return at;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) std::size_t MarkBlocksAvx2(const std::uint8_t* data, std::size_t size,
                                                           MarkWord* words) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
  const __m256i zero = _mm256_setzero_si256();
  std::size_t at = 0;
  for (; at + 64 <= size; at += 64, ++words) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + 32));
    const auto cr_low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, cr)));
    const auto cr_high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, cr)));
    const auto nul_low = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, zero)));
    const auto nul_high = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, zero)));
    words->cr = cr_low | (std::uint64_t{cr_high} << 32);
    words->nul = nul_low | (std::uint64_t{nul_high} << 32);
  }
  return at;
}

bool HasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return avx2;
}
#endif

void MarkCrAndNul(std::span<const std::uint8_t> bytes, MarkWord* words) {
  std::size_t at = 0;
#if defined(__x86_64__)
  if (HasAvx2()) at = MarkBlocksAvx2(bytes.data(), bytes.size(), words);
#endif
#if defined(__SSE2__)
  if (at == 0) at = MarkBlocksSse2(bytes.data(), bytes.size(), words);
#endif
  for (; at < bytes.size(); at += 64) {
    MarkTailScalar(bytes.data() + at, std::min<std::size_t>(64, bytes.size() - at), words[at / 64]);
  }
}

// The marks of a span in order, so that descriptions stored one after the
// other are cut into lines in one pass over the marks.
class MarkStream {
 public:
  MarkStream(const MarkWord* words, std::size_t size) : words_(words), size_(size) {}

  // The next marks looked at are those at or behind `from`.
  void Seek(std::size_t from) {
    const std::size_t word = from / 64;
    if (word != word_ || from < next_) {
      word_ = word;
      LoadWord();
    }
    const std::uint64_t keep = ~std::uint64_t{0} << (from % 64);
    cr_ &= keep;
    nul_ &= keep;
    next_ = from;
  }

  // The next CR or NUL before `limit` (at most the span's size): its index
  // and whether it is a NUL. False when there is none.
  bool Next(std::size_t limit, std::size_t& at, bool& nul) {
    for (;;) {
      const std::uint64_t any = cr_ | nul_;
      if (any != 0) {
        at = word_ * 64 + static_cast<std::size_t>(__builtin_ctzll(any));
        if (at >= limit) return false;
        const std::uint64_t bit = any & (~any + 1);
        nul = (nul_ & bit) != 0;
        cr_ &= ~bit;
        nul_ &= ~bit;
        next_ = at + 1;
        return true;
      }
      if ((word_ + 1) * 64 >= limit) return false;
      ++word_;
      LoadWord();
    }
  }

 private:
  void LoadWord() {
    if (word_ * 64 >= size_) {
      cr_ = 0;
      nul_ = 0;
      return;
    }
    cr_ = words_[word_].cr;
    nul_ = words_[word_].nul;
  }

  const MarkWord* words_;
  std::size_t size_;
  std::size_t word_ = SIZE_MAX;  // the 64 bytes whose marks are held
  std::size_t next_ = 0;         // marks before it are used up
  std::uint64_t cr_ = 0;
  std::uint64_t nul_ = 0;
};

// Where the descriptions are read from: the description file, or its bytes
// whole.
struct TextSource {
  platform::DosFile* file = nullptr;
  std::span<const std::uint8_t> memory;

  // Up to `wanted` bytes at `offset`, fewer where the file ends; a file is
  // read into `buffer`.
  platform::FileFailure Get(std::uint64_t offset, std::size_t wanted, std::uint8_t* buffer,
                            std::span<const std::uint8_t>& got) const {
    if (file == nullptr) {
      const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(offset, memory.size()));
      got = memory.subspan(from, std::min(wanted, memory.size() - from));
      return {};
    }
    std::size_t count = 0;
    if (const platform::DosError error = file->ReadAt(offset, {buffer, ReadSize(*file, offset, wanted)}, count);
        error != platform::DosError::kNone) {
      return file->Failure(error, platform::FileOperation::kRead);
    }
    got = {buffer, count};
    return {};
  }

  // The size of the file, when it is known: a regular file's when it was
  // opened (a size of 0 is no guide: files of /proc and some network file
  // systems say 0 and hold bytes).
  std::optional<std::uint64_t> Size() const {
    if (file == nullptr) return memory.size();
    const std::optional<std::uint64_t> size = file->size_when_opened();
    if (!size || *size == 0) return std::nullopt;
    return size;
  }
};

}  // namespace

// The loader works inside the listing's pools; kept in a struct that the
// listing befriends so the pools have no public writers.
struct AreaLoader {
  AreaListing& listing;
  std::string_view keyword;
  bool keyword_filter;
  TextSource source;

  // Where descriptions are served from: the span got in one go, or, for an
  // area whose descriptions lie too far apart for one (per_file), a read of
  // up to 2048 bytes at each DescPtr.
  TextSpan span{};
  bool per_file = false;
  // With the keyword filter: the first position of the span at or after
  // hit_from where the keyword may be found (NextPossibleHit).
  std::size_t hit_from = SIZE_MAX;
  std::size_t next_hit = 0;
  // With the keyword filter: whether any description served from the span
  // may hold the keyword. Most areas of a search hold no match at all, and
  // their files are settled without looking at each description.
  bool span_may_hold = true;

  void UseSpan(TextSpan text) {
    span = text;
    span_may_hold = !keyword_filter || MayHoldKeyword(span.bytes.data(), span.bytes.size(), keyword);
    if (span_may_hold) MarkCrAndNul(span.bytes, listing.text_marks_.get());
  }

  // Gets the description file whole, with one read, when its size is known
  // and fits the text buffer. False when it is not got.
  bool GetWholeText(platform::FileFailure& failure) {
    const std::optional<std::uint64_t> size = source.Size();
    if (!size || *size > AreaListing::kTextBufferSize) return false;
    std::span<const std::uint8_t> got;
    failure = source.Get(0, static_cast<std::size_t>(*size), listing.text_buffer_->bytes, got);
    if (!failure.failed()) UseSpan({0, got, true});
    return true;
  }

  // Else the part the accepted headers' descriptions lie in, from the first
  // DescPtr to 2048 bytes behind the last, with one read when it fits; a read
  // at each DescPtr when it does not.
  platform::FileFailure GetTextOf(std::size_t header_count, bool date_filter, std::int32_t search_date) {
    std::uint64_t low = UINT64_MAX;
    std::uint64_t high = 0;
    for (std::size_t index = 0; index < header_count; ++index) {
      const FileHeader& header = listing.header_pool_->slots[index];
      if (date_filter && FileDateValue(header) < search_date) continue;
      low = std::min<std::uint64_t>(low, header.DescPtr());
      high = std::max<std::uint64_t>(high, std::uint64_t{header.DescPtr()} + AreaListing::kDescBufferSize);
    }
    if (low == UINT64_MAX) return {};  // no header accepted: nothing to read
    const std::uint64_t wanted = high - low;
    if (wanted > AreaListing::kTextBufferSize) {
      per_file = true;
      return {};
    }
    std::span<const std::uint8_t> got;
    if (platform::FileFailure failure =
            source.Get(low, static_cast<std::size_t>(wanted), listing.text_buffer_->bytes, got);
        failure.failed()) {
      return failure;
    }
    UseSpan({low, got, got.size() < wanted});
    return {};
  }

  // The description of one file, what a read of up to 2048 bytes at
  // `desc_ptr` delivers, and where it starts in the span.
  platform::FileFailure FetchDescription(std::uint32_t desc_ptr, std::span<const std::uint8_t>& description,
                                         std::size_t& offset) {
    if (per_file) {
      std::span<const std::uint8_t> got;
      if (platform::FileFailure failure =
              source.Get(desc_ptr, AreaListing::kDescBufferSize, listing.text_buffer_->bytes, got);
          failure.failed()) {
        return failure;
      }
      description = got;
      return {};
    }
    // Every accepted DescPtr lies at or behind the span's start; what lies
    // behind its end only where the file ends.
    offset = static_cast<std::size_t>(std::min<std::uint64_t>(desc_ptr - span.begin, span.bytes.size()));
    description = span.bytes.subspan(offset);
    if (description.size() > AreaListing::kDescBufferSize)
      description = description.first(AreaListing::kDescBufferSize);
    return {};
  }

  // Opens the next line of the listing for the file in `slot`. False when the
  // pool is full.
  bool OpenLine(std::uint16_t slot, std::uint32_t start_pos, std::uint8_t first_line) {
    if (listing.line_count_ >= AreaListing::kLineSlotCount) return false;
    ListLine& line = listing.line_slots_[listing.line_count_++];
    line.HeaderSlot = slot;
    line.RecordNo = slot;  // every header read takes the next slot, so slot and record position agree
    line.StartPos = start_pos;
    line.EndPos = start_pos - 1;
    line.FirstLine = first_line;
    // PageTop belongs to the page drawing and keeps its value.
    return true;
  }

  void EndLine(std::uint32_t end_pos) { listing.line_slots_[listing.line_count_ - 1].EndPos = end_pos; }

  enum class FileLines : std::uint8_t { kListed, kRejected, kNoRoom };

  // Scans one description into lines: CR ends a line (and belongs to it), LF
  // is no character, NUL or the end of the bytes read ends the description.
  // Positions count from 1. The lines are kept only if the file passes the
  // keyword filter and all of them fit in the pool.
  FileLines ScanDescription(std::uint16_t slot, std::span<const std::uint8_t> description) {
    const std::uint16_t roll_back = listing.line_count_;
    const std::uint8_t* bytes = description.data();
    const void* nul = description.empty() ? nullptr : std::memchr(bytes, kNul, description.size());
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes) : description.size();
    // Most files of a keyword search hold no match at all: settle those
    // without cutting them into lines.
    if (keyword_filter && !MayHoldKeyword(bytes, length, keyword)) return FileLines::kRejected;
    bool matched = false;
    bool room = OpenLine(slot, 1, 1);
    std::size_t line_start = 0;  // index from 0 of the current line's first byte
    for (;;) {
      const void* cr = line_start < length ? std::memchr(bytes + line_start, kCr, length - line_start) : nullptr;
      const std::size_t line_end = cr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - bytes) : length;
      if (keyword_filter && !matched) matched = LineHolds(bytes + line_start, line_end - line_start, keyword);
      if (!cr) {
        // The last line ends at the byte before the one that stopped the scan.
        if (room) EndLine(static_cast<std::uint32_t>(length));
        break;
      }
      if (room) {
        EndLine(static_cast<std::uint32_t>(line_end + 1));
        room = OpenLine(slot, static_cast<std::uint32_t>(line_end + 2), 0);
      }
      // Without room the rest is scanned only to learn whether the file
      // matches: a file the filter rejects needs no room.
      if (!room && (!keyword_filter || matched)) break;
      line_start = line_end + 1;
    }
    if (keyword_filter && !matched) {
      listing.line_count_ = roll_back;
      return FileLines::kRejected;
    }
    if (!room) {
      listing.line_count_ = roll_back;
      return FileLines::kNoRoom;
    }
    return FileLines::kListed;
  }

  // Cuts the description at `offset` in the span into lines as
  // ScanDescription does, from the span's marks. kNoRoom when its lines do
  // not all fit: ScanDescription then settles the file.
  FileLines StreamDescription(std::uint16_t slot, MarkStream& marks, std::size_t offset) {
    const std::uint16_t roll_back = listing.line_count_;
    std::size_t limit = std::min(span.bytes.size(), offset + AreaListing::kDescBufferSize);
    const std::uint8_t* bytes = span.bytes.data() + offset;
    if (keyword_filter) {
      // Most files of a keyword search hold no match at all: those whose
      // bytes hold nothing the keyword could be found at are settled
      // without cutting them into lines. The search for that goes through
      // the span once for all its files.
      if (hit_from > offset || next_hit < offset) {
        hit_from = offset;
        next_hit = NextPossibleHit(span.bytes.data(), span.bytes.size(), offset, keyword);
      }
      if (next_hit >= limit) return FileLines::kRejected;
      const void* nul = limit > offset ? std::memchr(bytes, kNul, limit - offset) : nullptr;
      if (nul != nullptr) limit = offset + static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - bytes);
      if (next_hit >= limit) return FileLines::kRejected;
    }
    if (!OpenLine(slot, 1, 1)) return FileLines::kNoRoom;
    marks.Seek(offset);
    std::size_t end = limit;
    std::size_t at = 0;
    bool nul = false;
    bool matched = !keyword_filter;
    std::size_t line_start = 0;
    while (marks.Next(limit, at, nul)) {
      if (nul) {
        end = at;
        break;
      }
      const std::size_t cr = at - offset;
      // A line can hold the keyword only if something it could be found at
      // lies in it; the next such place is looked for behind a line that
      // did not hold it.
      if (!matched && next_hit < at) {
        matched = LineHolds(bytes + line_start, cr - line_start, keyword);
        if (!matched) {
          hit_from = at + 1;
          next_hit = NextPossibleHit(span.bytes.data(), span.bytes.size(), hit_from, keyword);
        }
      }
      EndLine(static_cast<std::uint32_t>(cr + 1));
      if (!OpenLine(slot, static_cast<std::uint32_t>(cr + 2), 0)) {
        listing.line_count_ = roll_back;
        return FileLines::kNoRoom;
      }
      line_start = cr + 1;
    }
    EndLine(static_cast<std::uint32_t>(end - offset));
    if (!matched && next_hit < end) matched = LineHolds(bytes + line_start, end - offset - line_start, keyword);
    if (matched) return FileLines::kListed;
    listing.line_count_ = roll_back;
    return FileLines::kRejected;
  }

  static constexpr std::size_t kHeadersAhead = 8;

  // Turns the `header_count` headers in the pool and their descriptions into
  // the listing.
  AreaLoadResult Build(std::size_t header_count, bool date_filter, std::int32_t search_date) {
    std::span<const std::uint8_t> last_description;
    bool read_any = false;
    bool stopped = false;
    MarkStream marks(listing.text_marks_.get(), span.bytes.size());
    for (std::size_t index = 0; index < header_count && !stopped; ++index) {
      const auto slot = static_cast<std::uint16_t>(index + 1);
      listing.header_count_ = slot;
      const FileHeader& header = listing.header_pool_->slots[index];
      // The headers have left the cache by the time the descriptions are
      // cut up: ask for the next ones early.
      if (index + kHeadersAhead < header_count) {
        __builtin_prefetch(reinterpret_cast<const std::uint8_t*>(&listing.header_pool_->slots[index + kHeadersAhead]) +
                           FileHeader::kDescPtrOffset);
      }
      if (date_filter && FileDateValue(header) < search_date) continue;
      std::span<const std::uint8_t> description;
      std::size_t offset = 0;
      if (platform::FileFailure failure = FetchDescription(header.DescPtr(), description, offset); failure.failed()) {
        return Outcome(AreaLoadOutcome::kFailed, std::move(failure));
      }
      last_description = description;
      read_any = true;
      if (!span_may_hold) continue;  // rejected by the keyword filter
      FileLines lines = per_file ? FileLines::kNoRoom : StreamDescription(slot, marks, offset);
      if (lines == FileLines::kNoRoom) lines = ScanDescription(slot, description);
      stopped = lines == FileLines::kNoRoom;
    }
    if (read_any) {
      std::copy(last_description.begin(), last_description.end(), listing.desc_buffer_.begin());
      listing.desc_bytes_ = static_cast<std::uint16_t>(last_description.size());
    }
    AreaLoadResult result = Outcome(AreaLoadOutcome::kLoaded);
    result.stopped_at_line_limit = stopped;
    return result;
  }

  static AreaLoadResult Load(const FileBaseContext& context, const SearchFilters& filters, bool keyword_filter,
                             bool date_filter, AreaListing& listing) {
    listing.header_count_ = 0;
    listing.line_count_ = 0;

    platform::DosFile text;
    if (context.files->OpenForReading(TextPath(context.FileBaseDir, context.CurrentArea), text) !=
        platform::DosError::kNone) {
      return Outcome(AreaLoadOutcome::kNoDescriptionFile);
    }
    const std::string header_path = HeaderPath(context.FileBaseDir, context.CurrentArea);
    platform::DosFile headers;
    if (const platform::DosError error = context.files->OpenForReading(header_path, headers);
        error != platform::DosError::kNone) {
      AreaLoadResult result = Outcome(AreaLoadOutcome::kHeaderFileMissing);
      result.fatal_message = "Unable to open the HEADER file \"" + platform::ShownPath(header_path) + "\"";
      result.failure = {error, platform::FileOperation::kOpen, header_path};
      return result;
    }

    // The description file first, while the cache holds nothing else, and
    // its marks; then the headers, in one read straight into the pool: at
    // most 1000 of them are examined whatever the filters do with them, so
    // the 1001st and later records are never read.
    AreaLoader loader{listing, filters.SearchKeyword, keyword_filter, {.file = &text, .memory = {}}};
    platform::FileFailure text_failure;
    const bool text_got = loader.GetWholeText(text_failure);
    if (text_failure.failed()) return Outcome(AreaLoadOutcome::kFailed, std::move(text_failure));
    std::size_t header_bytes = 0;
    const std::size_t header_room = std::size_t{AreaListing::kHeaderSlotCount} * FileHeader::kSize;
    if (const platform::DosError error = headers.Read(
            {reinterpret_cast<std::uint8_t*>(listing.header_pool_->slots), ReadSize(headers, 0, header_room)},
            header_bytes);
        error != platform::DosError::kNone) {
      return Outcome(AreaLoadOutcome::kFailed, headers.Failure(error, platform::FileOperation::kRead));
    }
    // A part-record the file ends in is passed over.
    const std::size_t whole_headers = header_bytes / FileHeader::kSize;
    if (!text_got) {
      if (platform::FileFailure failure = loader.GetTextOf(whole_headers, date_filter, filters.SearchDate);
          failure.failed()) {
        return Outcome(AreaLoadOutcome::kFailed, std::move(failure));
      }
    }
    AreaLoadResult result = loader.Build(whole_headers, date_filter, filters.SearchDate);
    if (!result.ok()) return result;
    if (const platform::DosError error = headers.Close(); error != platform::DosError::kNone) {
      return Outcome(AreaLoadOutcome::kFailed, headers.Failure(error, platform::FileOperation::kClose));
    }
    if (const platform::DosError error = text.Close(); error != platform::DosError::kNone) {
      return Outcome(AreaLoadOutcome::kFailed, text.Failure(error, platform::FileOperation::kClose));
    }
    return result;
  }

  static AreaLoadResult LoadFromBytes(std::span<const std::uint8_t> header_file,
                                      std::span<const std::uint8_t> text_file, const SearchFilters& filters,
                                      bool keyword_filter, bool date_filter, AreaListing& listing) {
    listing.header_count_ = 0;
    listing.line_count_ = 0;
    const std::size_t whole_headers =
        std::min<std::size_t>(header_file.size() / FileHeader::kSize, AreaListing::kHeaderSlotCount);
    if (whole_headers > 0)
      std::memcpy(listing.header_pool_->slots, header_file.data(), whole_headers * FileHeader::kSize);
    AreaLoader loader{listing, filters.SearchKeyword, keyword_filter, {.file = nullptr, .memory = text_file}};
    platform::FileFailure failure;
    if (!loader.GetWholeText(failure)) failure = loader.GetTextOf(whole_headers, date_filter, filters.SearchDate);
    if (failure.failed()) return Outcome(AreaLoadOutcome::kFailed, std::move(failure));
    return loader.Build(whole_headers, date_filter, filters.SearchDate);
  }
};

AreaLoadResult LoadArea(const FileBaseContext& context, const SearchFilters& filters, bool keyword_filter,
                        bool date_filter, AreaListing& listing) {
  return AreaLoader::Load(context, filters, keyword_filter, date_filter, listing);
}

AreaLoadResult LoadAreaFromBytes(std::span<const std::uint8_t> header_file, std::span<const std::uint8_t> text_file,
                                 const SearchFilters& filters, bool keyword_filter, bool date_filter,
                                 AreaListing& listing) {
  return AreaLoader::LoadFromBytes(header_file, text_file, filters, keyword_filter, date_filter, listing);
}

}  // namespace kelvane
