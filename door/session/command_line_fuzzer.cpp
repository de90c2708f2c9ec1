// The door's command line from arbitrary words (the input cut at NUL bytes,
// empty words included, as a BBS's door line may hand them over): the
// session switches, the host switches, the WATCH word and the mode words.
// Empty words are no words; the scan stops at the first word without a
// prefix and reads nothing after it; a switch's prefix and case do not
// matter; the session directory of any node number stays a DOS path.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "door/session/command_line.h"
#include "door/session/door_session.h"
#include "door/session/program_paths.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

namespace {

bool SameSwitches(const kelvane::SessionSwitches& a, const kelvane::SessionSwitches& b) {
  return a.com_port == b.com_port && a.node_number == b.node_number && a.node_given == b.node_given &&
         a.local_mode == b.local_mode && a.keep_port == b.keep_port && a.caller_handle == b.caller_handle &&
         a.telnet == b.telnet && a.utf8 == b.utf8 && a.bad_word == b.bad_word;
}

// The word with its prefix swapped for another and its letters in the other case.
std::string Disguised(const std::string& word) {
  std::string other = word;
  if (!other.empty() && kelvane::IsSwitchPrefix(other.front())) other.front() = other.front() == '/' ? '-' : '/';
  for (char& c : other) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return other;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> given;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    given.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv = {"KELVANE"};
  for (const std::string& word : given) argv.push_back(word.c_str());
  const std::vector<std::string> words = kelvane::CommandLineWords(static_cast<int>(argv.size()), argv.data());
  std::vector<std::string> non_empty;
  std::copy_if(given.begin(), given.end(), std::back_inserter(non_empty), [](const auto& w) { return !w.empty(); });
  Require(words == non_empty);

  const kelvane::SessionSwitches switches = kelvane::ScanSessionSwitches(words);
  Require(SameSwitches(kelvane::ScanSessionSwitches(given), switches));
  if (switches.caller_handle) Require(*switches.caller_handle >= 0 && *switches.caller_handle <= 999999999);
  if (switches.bad_word) {
    const auto bad = std::find_if(words.begin(), words.end(),
                                  [](const std::string& w) { return !kelvane::IsSwitchPrefix(w.front()); });
    Require(bad != words.end() && *bad == *switches.bad_word);
    // Nothing after the word without prefix is read.
    const std::vector<std::string> up_to(words.begin(), bad + 1);
    Require(SameSwitches(kelvane::ScanSessionSwitches(up_to), switches));
  }

  std::vector<std::string> disguised;
  for (const std::string& word : words) disguised.push_back(Disguised(word));
  Require(SameSwitches(kelvane::ScanSessionSwitches(disguised), switches) || switches.bad_word);
  for (const std::string_view mode : kelvane::kRunModeWords) {
    Require(kelvane::HasSwitch(words, mode) == kelvane::HasSwitch(disguised, mode));
  }

  if (const std::optional<kelvane::WatchRequest> watch = kelvane::FindWatchRequest(words)) {
    if (watch->valid && watch->node_given) {
      const std::vector<std::string> again = {"/WATCH" + std::to_string(watch->node_number)};
      const std::optional<kelvane::WatchRequest> read = kelvane::FindWatchRequest(again);
      Require(read && read->valid && read->node_given && read->node_number == watch->node_number);
    }
  }
  if (switches.node_given) {
    const std::string dir = kelvane::NodeSessionDir("C:\\RA\\", switches.node_number);
    Require(dir.size() <= 255 && dir.back() == '\\');
  }
  return 0;
}
