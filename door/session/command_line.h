// The door's command-line grammar.
//
// Every word begins with "-", "/" or "\"; what follows is compared without
// regard to case. Session switches are known by their first letter (C, L, M,
// *), mode words (LIST, KEYWORD, NEWFILES, COMBI, GROUP, AREA) by the whole
// word. Host switches tell the door how it reaches the caller on Linux:
// H<n> (the connection is the already-open file descriptor n, handed over by
// the BBS), TELNET (the connection speaks the telnet protocol) and UTF8 (the
// caller's terminal shows UTF-8 rather than CP437).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvane {

// True when c may start a command-line word.
constexpr bool IsSwitchPrefix(char c) {
  return c == '-' || c == '/' || c == '\\';
}

// True when a word, its prefix removed and upper-cased, equals `name`
// upper-cased: /list, -LIST and \List all match LIST; /LISTX does not.
bool HasSwitch(std::span<const std::string> words, std::string_view name);

struct SessionSwitches {
  std::uint16_t com_port = 255;  // FOSSIL numbering: 0 is COM1; 255 without a C switch
  std::uint16_t node_number = 0;
  bool node_given = false;  // an M switch was read: the session directory is the node's
  bool local_mode = false;
  bool keep_port = false;
  std::optional<int> caller_handle;  // H<n>
  bool telnet = false;               // TELNET
  bool utf8 = false;                 // UTF8
  // The first word without a prefix, when one was met; the scan stops there
  // and the door ends with "Incorrect commandline".
  std::optional<std::string> bad_word;
};

// The words of a program's command line (argv[1] on). Empty words are left
// out: a BBS's door line whose macro expands to nothing ("/LIST *X" for a
// caller without X) hands the door "", which is no word at all.
std::vector<std::string> CommandLineWords(int argc, const char* const* argv);

// Reads the session switches in command-line order; a later switch overrides
// an earlier one. Words that are no session switch, and empty words, are
// passed over.
SessionSwitches ScanSessionSwitches(std::span<const std::string> words);

// The WATCH word: `kelvane /WATCH<n>` watches the door running on node n
// (its session directory as M<n> makes it); /WATCH without a number watches
// the door started without M. Such a run is no door session.
struct WatchRequest {
  bool node_given = false;
  std::uint16_t node_number = 0;
  bool valid = true;  // false when what follows WATCH is no node number
};

// The first WATCH word of the command line, when there is one.
std::optional<WatchRequest> FindWatchRequest(std::span<const std::string> words);

// The usage text for the local screen: the 13 lines of the door, then the
// lines of the host switches.
std::span<const std::string_view> UsageLines();

}  // namespace kelvane
