#include "door/filebase/area_loader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "door/filebase/description_lines.h"
#include "door/filebase/folded_search.h"
#include "door/session/text/text_helpers.h"

namespace kelvane {
namespace {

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
// one go into the text buffer; reaches_end when no byte of the file lies
// behind them.
struct TextSpan {
  std::uint64_t begin = 0;
  std::span<const std::uint8_t> bytes;
  bool reaches_end = false;
};

// Where the descriptions are read from: the description file, or its bytes
// whole.
struct TextSource {
  platform::DosFile* file = nullptr;
  std::span<const std::uint8_t> memory;

  // Up to `wanted` bytes at `offset` into `buffer`, fewer where the file
  // ends; `count` is how many.
  platform::FileFailure Get(std::uint64_t offset, std::size_t wanted, std::uint8_t* buffer, std::size_t& count) const {
    count = 0;
    if (file == nullptr) {
      const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(offset, memory.size()));
      count = std::min(wanted, memory.size() - from);
      if (count > 0) std::memcpy(buffer, memory.data() + from, count);
      return {};
    }
    if (const platform::DosError error = file->ReadAt(offset, {buffer, ReadSize(*file, offset, wanted)}, count);
        error != platform::DosError::kNone) {
      return file->Failure(error, platform::FileOperation::kRead);
    }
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
  // The keyword made ready for all the descriptions of the area.
  FoldedKeyword finder{keyword};

  // Where descriptions are served from: the span got in one go into the
  // text buffer, or, for an area whose descriptions lie too far apart for
  // one (per_file), a read of up to 2048 bytes at each DescPtr.
  TextSpan span{};
  bool per_file = false;

  // Reads into the text buffer, the bytes behind what was got set to 0.
  platform::FileFailure GetText(std::uint64_t offset, std::size_t wanted, std::span<const std::uint8_t>& got) {
    std::uint8_t* buffer = listing.text_buffer_->bytes;
    std::size_t count = 0;
    platform::FileFailure failure = source.Get(offset, wanted, buffer, count);
    std::memset(buffer + count, 0, AreaListing::kTextTailRoom);
    got = {buffer, count};
    return failure;
  }

  void UseSpan(TextSpan text) { span = text; }

  // Gets the description file whole, with one read, when its size is known
  // and fits the text buffer. False when it is not got.
  bool GetWholeText(platform::FileFailure& failure) {
    const std::optional<std::uint64_t> size = source.Size();
    if (!size || *size > AreaListing::kTextBufferSize) return false;
    std::span<const std::uint8_t> got;
    failure = GetText(0, static_cast<std::size_t>(*size), got);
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
    if (platform::FileFailure failure = GetText(low, static_cast<std::size_t>(wanted), got); failure.failed()) {
      return failure;
    }
    UseSpan({low, got, got.size() < wanted});
    return {};
  }

  static constexpr std::size_t kHeadersAhead = 8;

  // The headers have left the cache by the time the descriptions are
  // looked at: ask for the ones a few places on early.
  void PrefetchHeader(std::size_t index, std::size_t header_count) const {
    if (index + kHeadersAhead < header_count) {
      __builtin_prefetch(reinterpret_cast<const std::uint8_t*>(&listing.header_pool_->slots[index + kHeadersAhead]) +
                         FileHeader::kDescPtrOffset);
    }
  }

  // Turns the `header_count` headers in the pool and their descriptions into
  // the listing: a file is listed when it passes the filters and all its
  // lines fit in the pool. Its lines are counted here and cut when they are
  // looked at.
  AreaLoadResult Build(std::size_t header_count, bool date_filter, std::int32_t search_date) {
    return per_file ? BuildReadingEach(header_count, date_filter, search_date)
                    : BuildFromSpan(header_count, date_filter, search_date);
  }

  // From the span: the accepted headers' descriptions are gone through in
  // one pass (ListDescriptions).
  AreaLoadResult BuildFromSpan(std::size_t header_count, bool date_filter, std::int32_t search_date) {
    DescriptionPlace* places = listing.listed_files_.get();
    const std::size_t size = span.bytes.size();
    std::size_t accepted = 0;
    for (std::size_t index = 0; index < header_count; ++index) {
      PrefetchHeader(index, header_count);
      const FileHeader& header = listing.header_pool_->slots[index];
      if (date_filter && FileDateValue(header) < search_date) continue;
      // Every accepted DescPtr lies at or behind the span's start; what lies
      // behind its end only where the file ends.
      const auto offset = static_cast<std::size_t>(std::min<std::uint64_t>(header.DescPtr() - span.begin, size));
      places[accepted++] = {static_cast<std::uint32_t>(offset),
                            static_cast<std::uint16_t>(std::min(size - offset, AreaListing::kDescBufferSize)),
                            static_cast<std::uint16_t>(index + 1)};
    }
    const DescriptionPlace last = accepted > 0 ? places[accepted - 1] : DescriptionPlace{};
    const DescriptionsListed listed = ListDescriptions(span.bytes.data(), size, keyword_filter ? &finder : nullptr,
                                                       places, accepted, AreaListing::kLineSlotCount);
    const bool stopped = listed.stopped_at < accepted;
    // The descriptions behind the one that did not fit are never read.
    const DescriptionPlace& read_last = stopped ? places[listed.stopped_at] : last;
    if (accepted > 0) KeepLastDescription(span.bytes.data() + read_last.offset, read_last.bytes);
    listing.header_count_ = static_cast<std::uint16_t>(stopped ? places[listed.stopped_at].slot : header_count);
    listing.listed_file_count_ = static_cast<std::uint16_t>(listed.files);
    listing.line_count_ = static_cast<std::uint16_t>(listed.lines);
    return Loaded(stopped);
  }

  // With a read of up to 2048 bytes at each DescPtr. Each read takes the
  // buffer, so a listed file's lines are cut at once.
  AreaLoadResult BuildReadingEach(std::size_t header_count, bool date_filter, std::int32_t search_date) {
    std::span<const std::uint8_t> got;
    bool read_any = false;
    bool stopped = false;
    for (std::size_t index = 0; index < header_count && !stopped; ++index) {
      PrefetchHeader(index, header_count);
      const FileHeader& header = listing.header_pool_->slots[index];
      listing.header_count_ = static_cast<std::uint16_t>(index + 1);
      if (date_filter && FileDateValue(header) < search_date) continue;
      if (platform::FileFailure failure = GetText(header.DescPtr(), AreaListing::kDescBufferSize, got);
          failure.failed()) {
        return Outcome(AreaLoadOutcome::kFailed, std::move(failure));
      }
      read_any = true;
      DescriptionPlace& place = listing.listed_files_[listing.listed_file_count_];
      place = {0, static_cast<std::uint16_t>(got.size()), static_cast<std::uint16_t>(index + 1)};
      const DescriptionsListed listed = ListDescriptions(got.data(), got.size(), keyword_filter ? &finder : nullptr,
                                                         &place, 1, AreaListing::kLineSlotCount - listing.line_count_);
      stopped = listed.stopped_at == 0;
      if (listed.files == 0) continue;
      ++listing.listed_file_count_;
      listing.line_count_ = static_cast<std::uint16_t>(listing.line_count_ + listed.lines);
      listing.CutLinesThrough(listing.line_count_);
    }
    if (read_any) KeepLastDescription(got.data(), got.size());
    return Loaded(stopped);
  }

  // DescBuffer holds the description read last, as a read at its DescPtr
  // delivers it.
  void KeepLastDescription(const std::uint8_t* bytes, std::size_t count) {
    std::memcpy(listing.desc_buffer_.data(), bytes, count);
    listing.desc_bytes_ = static_cast<std::uint16_t>(count);
  }

  static AreaLoadResult Loaded(bool stopped) {
    AreaLoadResult result = Outcome(AreaLoadOutcome::kLoaded);
    result.stopped_at_line_limit = stopped;
    return result;
  }

  static AreaLoadResult Load(const FileBaseContext& context, const SearchFilters& filters, bool keyword_filter,
                             bool date_filter, AreaListing& listing) {
    listing.Clear();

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

    // The headers first, in one read straight into the pool: at most 1000
    // of them are examined whatever the filters do with them, so the 1001st
    // and later records are never read. Then the descriptions, whole or the
    // part the accepted headers' descriptions lie in: the last read is the
    // freshest in the cache when the descriptions are gone through.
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
    AreaLoader loader{listing, filters.SearchKeyword, keyword_filter, {.file = &text, .memory = {}}};
    platform::FileFailure text_failure;
    if (!loader.GetWholeText(text_failure))
      text_failure = loader.GetTextOf(whole_headers, date_filter, filters.SearchDate);
    if (text_failure.failed()) return Outcome(AreaLoadOutcome::kFailed, std::move(text_failure));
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

  // The bytes are copied into the listing's buffers as LoadArea reads the
  // files into them, so the listing never points into the caller's bytes.
  static AreaLoadResult LoadFromBytes(std::span<const std::uint8_t> header_file,
                                      std::span<const std::uint8_t> text_file, const SearchFilters& filters,
                                      bool keyword_filter, bool date_filter, AreaListing& listing) {
    listing.Clear();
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
