/*
 * Puts the end of a walk into words: a fixed phrase for the reason, then the check that fired, if
 * one is named.
 */
#include "door/archive/listing_end.h"

namespace kelvane {

std::string_view EndReasonText(EndReason reason) {
  switch (reason) {
    case EndReason::kNotEnded:
      return "Not ended";
    case EndReason::kEndOfArchive:
      return "End of archive";
    case EndReason::kNoEndMark:
      return "No end mark";
    case EndReason::kTruncatedData:
      return "Truncated entry data";
    case EndReason::kTruncatedHeader:
      return "Truncated header";
    case EndReason::kDamagedHeader:
      return "Damaged header";
    case EndReason::kNoProgress:
      return "Next header not ahead";
    case EndReason::kBeyondReach:
      return "Next header beyond 2 GB";
    case EndReason::kListingFull:
      return "Listing full";
    case EndReason::kEncryptedHeaders:
      return "Encrypted headers";
    case EndReason::kUnsupportedHeader:
      return "Unsupported header";
    case EndReason::kUnreadableFile:
      return "Unreadable file";
  }
  // Reached only by a value that is no enumerator; without a default above, compilers can warn
  // about a reason lacking its case.
  return "Unknown end";
}

std::string ListingEnd::Text() const {
  std::string text(EndReasonText(reason));
  // kEndOfArchive without a check gives just "End of archive", with no colon.
  if (!check.empty()) {
    text += ": ";
    text += check;
  }
  return text;
}

}  // namespace kelvane
