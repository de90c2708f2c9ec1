/*
 * Turns the program's arguments into words and reads switches, mode words and the WATCH request
 * from them, and holds the usage text. The readers share no state and each scans the words for
 * itself. ScanSessionSwitches stops at the first word without a prefix, while HasSwitch and
 * FindWatchRequest pass over it, so such a word is reported only in bad_word.
 */
#include "door/session/command_line.h"

#include <array>

#include "base/text_helpers.h"

namespace kelvane {

bool HasSwitch(std::span<const std::string> words, std::string_view name) {
  const std::string wanted = UpperStr(name);
  for (const std::string& word : words) {
    const std::string upper = UpperStr(word);
    if (!upper.empty() && IsSwitchPrefix(upper.front()) && std::string_view(upper).substr(1) == wanted) return true;
  }
  return false;
}

namespace {

// H<n>: n must be a plain non-negative number.
std::optional<int> ParseHandle(std::string_view digits) {
  // Nine digits reach at most 999999999, which fits an int; ten might not. Leading zeros count
  // towards the nine.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return StrToInt(digits);
}

}  // namespace

SessionSwitches ScanSessionSwitches(std::span<const std::string> words) {
  SessionSwitches switches;
  for (const std::string& word : words) {
    // An empty word (a BBS macro that expands to nothing) is no word.
    if (word.empty()) continue;
    if (!IsSwitchPrefix(word.front())) {
      switches.bad_word = word;
      break;
    }
    const std::string rest = UpperStr(std::string_view(word).substr(1));
    if (rest.empty()) continue;
    switch (rest.front()) {
      case 'C':
        // At most two characters, so that COMBI is no port switch. A C
        // alone reads as port 0 and so gives 65535.
        if (rest.size() <= 2) switches.com_port = static_cast<std::uint16_t>(StrToInt(rest.substr(1)) - 1);
        break;
      case 'L':
        // The length limit keeps LIST from starting a local session.
        if (rest.size() <= 2) switches.local_mode = true;
        break;
      case 'M':
        switches.node_number = static_cast<std::uint16_t>(StrToInt(rest.substr(1)));
        // Node 0 is also the default, so only this flag tells /M0 from no M switch.
        switches.node_given = true;
        break;
      case '*':
        switches.keep_port = true;
        break;
      case 'H':
        // A malformed number leaves an earlier handle in place.
        if (auto handle = ParseHandle(std::string_view(rest).substr(1))) switches.caller_handle = handle;
        break;
      default:
        if (rest == "TELNET") switches.telnet = true;
        if (rest == "UTF8") switches.utf8 = true;
        break;
    }
  }
  return switches;
}

std::vector<std::string> CommandLineWords(int argc, const char* const* argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr && argv[i][0] != '\0') words.emplace_back(argv[i]);
  }
  return words;
}

// Only the first word starting with WATCH counts. /WATCHER is such a word too and comes back with
// valid false, not passed over.
std::optional<WatchRequest> FindWatchRequest(std::span<const std::string> words) {
  constexpr std::string_view kWatch = "WATCH";
  constexpr std::uint32_t kHighestNode = 65535;
  for (const std::string& word : words) {
    if (word.empty() || !IsSwitchPrefix(word.front())) continue;
    const std::string rest = UpperStr(std::string_view(word).substr(1));
    if (!rest.starts_with(kWatch)) continue;
    const std::string_view digits = std::string_view(rest).substr(kWatch.size());
    WatchRequest request;
    if (digits.empty()) return request;
    request.node_given = true;
    std::uint32_t node = 0;
    for (const char c : digits) {
      // Testing node before it grows keeps the product below within 32 bits. 700000 is stopped
      // here at its sixth digit; 70000 has no further digit and is caught after the loop.
      if (c < '0' || c > '9' || node > kHighestNode) {
        request.valid = false;
        return request;
      }
      node = node * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (node > kHighestNode) request.valid = false;
    // The cast cuts 70000 to 4464, so node_number means something only while valid is true.
    request.node_number = static_cast<std::uint16_t>(node);
    return request;
  }
  return std::nullopt;
}

namespace {

// The size must follow the number of lines: too small does not compile, too large adds blank lines
// at the end.
constexpr std::array<std::string_view, 18> kUsageLines = {
    "Usage:",
    "  KELVANE /[C#|M#|L|KEYWORD|LIST|NEWFILES|COMBI]",
    "",
    "Explanation of options:",
    "  C#      Select comport to use (# in range 1..8)",
    "  M#      Select node",
    "  L       Run a local session (disable reading of EXITINFO)",
    "  LIST    List all files in current area",
    "  KEYWORD Search files on keyword",
    " NEWFILES Search for newfiles since a date",
    "  COMBI   Search for files on keyword from a date",
    "  GROUP   Select group, area and list it",
    "  AREA    Select area and list it",
    "Linux options:",
    "  H#      Caller's connection is the open file descriptor #",
    "  TELNET  Caller's connection speaks telnet",
    "  UTF8    Caller's terminal shows UTF-8, not CP437",
    "  WATCH#  Watch node # from another terminal (Ctrl-] leaves)",
};

}  // namespace

// The span views static data, so it stays valid for the whole run.
std::span<const std::string_view> UsageLines() {
  return kUsageLines;
}

}  // namespace kelvane
