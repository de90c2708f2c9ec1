#include "door/filebase/area_loader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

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

// The loader works inside the listing's pools; kept in a struct that the
// listing befriends so the pools have no public writers.
struct AreaLoader {
  AreaListing& listing;
  platform::DosFile& text;
  std::string_view keyword;
  bool keyword_filter;

  // The description window: bytes [window_begin, window_begin + window_length)
  // of the description file; window_at_end when they reach its end.
  bool window_valid = false;
  std::uint64_t window_begin = 0;
  std::size_t window_length = 0;
  bool window_at_end = false;
  // With the keyword filter: whether any description served from the window
  // may hold the keyword. Most windows of a search hold no match at all, and
  // their files are settled without looking at each description.
  bool window_may_hold = true;

  // The description of one file: what a read of up to 2048 bytes at `desc_ptr`
  // delivers, served from the window when the window holds all of it.
  platform::FileFailure FetchDescription(std::uint32_t desc_ptr, std::span<const std::uint8_t>& description) {
    const std::uint64_t start = desc_ptr;
    const bool inside = window_valid && start >= window_begin &&
                        (start + AreaListing::kDescBufferSize <= window_begin + window_length || window_at_end);
    if (!inside) {
      window_valid = false;
      std::size_t count = 0;
      if (const platform::DosError error = text.ReadAt(
              start, {listing.desc_window_->bytes, ReadSize(text, start, AreaListing::kDescWindowSize)}, count);
          error != platform::DosError::kNone) {
        return text.Failure(error, platform::FileOperation::kRead);
      }
      window_valid = true;
      window_begin = start;
      window_length = count;
      window_at_end = count < AreaListing::kDescWindowSize;
      // A window starts where a description does, and every description
      // served from it lies inside it.
      window_may_hold = !keyword_filter || MayHoldKeyword(listing.desc_window_->bytes, count, keyword);
    }
    const std::uint64_t offset = std::min<std::uint64_t>(start - window_begin, window_length);
    const std::size_t available = window_length - static_cast<std::size_t>(offset);
    description = {listing.desc_window_->bytes + offset, std::min(available, AreaListing::kDescBufferSize)};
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

  static AreaLoadResult Load(const FileBaseContext& context, const SearchFilters& filters, bool keyword_filter,
                             bool date_filter, AreaListing& listing) {
    listing.header_count_ = 0;
    listing.line_count_ = 0;

    platform::DosFile text;
    if (platform::DosFile::OpenForReading(TextPath(context.FileBaseDir, context.CurrentArea), text) !=
        platform::DosError::kNone) {
      return Outcome(AreaLoadOutcome::kNoDescriptionFile);
    }
    const std::string header_path = HeaderPath(context.FileBaseDir, context.CurrentArea);
    platform::DosFile headers;
    if (const platform::DosError error = platform::DosFile::OpenForReading(header_path, headers);
        error != platform::DosError::kNone) {
      AreaLoadResult result = Outcome(AreaLoadOutcome::kHeaderFileMissing);
      result.fatal_message = "Unable to open the HEADER file \"" + platform::ShownPath(header_path) + "\"";
      result.failure = {error, platform::FileOperation::kOpen, header_path};
      return result;
    }

    // The headers come in one read straight into the pool: at most 1000 of
    // them are examined whatever the filters do with them, so the 1001st and
    // later records are never read.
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

    AreaLoader loader{listing, text, filters.SearchKeyword, keyword_filter};
    std::span<const std::uint8_t> last_description;
    bool read_any = false;
    bool stopped = false;
    for (std::size_t index = 0; index < whole_headers && !stopped; ++index) {
      const auto slot = static_cast<std::uint16_t>(index + 1);
      listing.header_count_ = slot;
      const FileHeader& header = listing.header_pool_->slots[index];
      if (date_filter && FileDateValue(header) < filters.SearchDate) continue;
      std::span<const std::uint8_t> description;
      if (platform::FileFailure failure = loader.FetchDescription(header.DescPtr(), description); failure.failed()) {
        return Outcome(AreaLoadOutcome::kFailed, std::move(failure));
      }
      last_description = description;
      read_any = true;
      if (!loader.window_may_hold) continue;  // rejected by the keyword filter
      stopped = loader.ScanDescription(slot, description) == AreaLoader::FileLines::kNoRoom;
    }
    if (read_any) {
      std::copy(last_description.begin(), last_description.end(), listing.desc_buffer_.begin());
      listing.desc_bytes_ = static_cast<std::uint16_t>(last_description.size());
    }
    if (const platform::DosError error = headers.Close(); error != platform::DosError::kNone) {
      return Outcome(AreaLoadOutcome::kFailed, headers.Failure(error, platform::FileOperation::kClose));
    }
    if (const platform::DosError error = text.Close(); error != platform::DosError::kNone) {
      return Outcome(AreaLoadOutcome::kFailed, text.Failure(error, platform::FileOperation::kClose));
    }
    AreaLoadResult result = Outcome(AreaLoadOutcome::kLoaded);
    result.stopped_at_line_limit = stopped;
    return result;
  }
};

AreaLoadResult LoadArea(const FileBaseContext& context, const SearchFilters& filters, bool keyword_filter,
                        bool date_filter, AreaListing& listing) {
  return AreaLoader::Load(context, filters, keyword_filter, date_filter, listing);
}

}  // namespace kelvane
