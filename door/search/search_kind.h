// The three searches and what sets them apart.
//
// KEYWORD asks for a keyword, NEWFILES for a date, COMBI for both (the date
// first). Each switches on the loader's filters of what it asks for and
// draws its marks in the frame at its start. The rules on the answers:
//   - an empty date ends the search;
//   - KEYWORD ends on an empty keyword and accepts one character;
//   - COMBI ends on a keyword shorter than 2 characters, the empty one
//     included: its one rule on the keyword is the length, so a single
//     character that KEYWORD searches for ends a combined search at once.
//   - NEWFILES offers the caller's last-call date with its first two fields
//     swapped when RaVersion is 1 (the 2.50 board keeps it the other way
//     round); COMBI offers it as it stands.
// After a keyword search the area status bar gets the name and the tag
// figures (DrawStatus mode 0) at each area with hits, after the others the
// name only (mode 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvane {

enum class SearchKind : std::uint8_t { kKeyword, kNewFiles, kCombined };

struct SearchKindTraits {
  bool asks_date = false;
  bool asks_keyword = false;
  // The shortest keyword that starts the scan (when a keyword is asked for).
  std::size_t shortest_keyword = 1;
  // The last-call date is offered rearranged when RaVersion is 1.
  bool rearranges_offered_date = false;
  // DrawStatus mode at an area with hits.
  std::uint8_t hit_status_mode = 1;
};

constexpr SearchKindTraits TraitsOf(SearchKind kind) {
  switch (kind) {
    case SearchKind::kKeyword:
      return {.asks_date = false,
              .asks_keyword = true,
              .shortest_keyword = 1,
              .rearranges_offered_date = false,
              .hit_status_mode = 0};
    case SearchKind::kNewFiles:
      return {.asks_date = true,
              .asks_keyword = false,
              .shortest_keyword = 1,
              .rearranges_offered_date = true,
              .hit_status_mode = 1};
    case SearchKind::kCombined:
      return {.asks_date = true,
              .asks_keyword = true,
              .shortest_keyword = 2,
              .rearranges_offered_date = false,
              .hit_status_mode = 1};
  }
  return {};
}

// Whether a keyword answer (as upper-cased, blanks and all) lets the search go on.
constexpr bool KeywordAccepted(SearchKind kind, std::string_view answer) {
  return answer.size() >= TraitsOf(kind).shortest_keyword;
}

// Whether the last-call date is offered rearranged.
constexpr bool OffersRearrangedDate(SearchKind kind, std::uint8_t ra_version) {
  return TraitsOf(kind).rearranges_offered_date && ra_version == 1;
}

}  // namespace kelvane
