// Why a walk through an archive's headers ended.
//
// Every reader ends its walk at one of a few kinds of places: the
// archive's own end, the end of the bytes, a header it cannot read or will
// not trust, a header it cannot follow further. The reader names the kind
// where its check fires, with a short text of the check itself for the
// kinds that several checks lead to ("basic header size 2900 or more"),
// and keeps it beside its end flag; the listing carries it on, so a test
// can tell which check ended a walk where the listing alone only shows
// that it stopped. Nothing of it reaches the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane {

enum class EndReason : std::uint8_t {
  kNotEnded = 0,
  // The archive's end mark, or the first record behind the entries that is
  // none (ZIP's central directory).
  kEndOfArchive = 1,
  // The bytes end where the next header would start, without the end mark.
  kNoEndMark = 2,
  // The bytes end inside the data of the entry before the next header.
  kTruncatedData = 3,
  // The bytes end inside a header.
  kTruncatedHeader = 4,
  // A header whose fields cannot be right.
  kDamagedHeader = 5,
  // The next header would not lie behind this one.
  kNoProgress = 6,
  // The next header would lie beyond the 2 GB a reading position reaches.
  kBeyondReach = 7,
  // The listing holds as many entries as it can; no header behind them is read.
  kListingFull = 8,
  // The headers are encrypted: nothing can be read without the password.
  kEncryptedHeaders = 9,
  // A header of a kind or packing the reader does not read.
  kUnsupportedHeader = 10,
  // A read of the archive failed.
  kUnreadableFile = 11,
};

// The short text of a reason: "Truncated header".
std::string_view EndReasonText(EndReason reason);

struct ListingEnd {
  EndReason reason = EndReason::kNotEnded;
  // The check that fired, where the reason alone does not tell it: a text
  // of the reader's own (a string literal), empty otherwise.
  std::string_view check;

  // The reason's text, and the check behind a colon when there is one:
  // "Damaged header: no header id".
  std::string Text() const;

  bool operator==(const ListingEnd&) const = default;
};

}  // namespace kelvane
