#include "door/session/language.h"

#include <algorithm>

#include "base/text_helpers.h"

namespace kelvane {

namespace {

constexpr char kCtrlZ = 0x1A;

// The next line of `contents` from `pos`; moves `pos` past its line end.
std::string_view NextLine(std::string_view contents, std::size_t& pos) {
  const std::size_t start = pos;
  std::size_t end = start;
  while (end < contents.size() && contents[end] != '\r' && contents[end] != '\n') ++end;
  pos = end;
  if (pos < contents.size() && contents[pos] == '\r') ++pos;
  if (pos < contents.size() && contents[pos] == '\n') ++pos;
  return contents.substr(start, end - start);
}

}  // namespace

void LanguageTable::Parse(std::string_view contents) {
  count_ = 0;
  index_.fill(Entry{});
  if (const std::size_t eof = contents.find(kCtrlZ); eof != std::string_view::npos) contents = contents.substr(0, eof);

  std::size_t next_free = 1;
  std::size_t pos = 0;
  char first_char = '\0';
  while (pos < contents.size() && count_ < kMaxLanguageTexts) {
    const std::string_view line = NextLine(contents, pos);
    if (!line.empty()) first_char = line.front();
    if (first_char == ';') continue;
    const std::string_view text = line.substr(0, kMaxLanguageTextLength);
    // Every text is shown to the caller and the sysop: a control byte would
    // act on the caller's terminal alone, so it is kept as a blank.
    std::transform(text.begin(), text.end(), store_.begin() + static_cast<std::ptrdiff_t>(next_free - 1),
                   BlankControlByte);
    Entry& entry = index_[count_++];
    entry.first = static_cast<std::uint16_t>(next_free);
    entry.last = static_cast<std::uint16_t>(next_free + text.size() - 1);
    next_free += text.size();
  }
}

std::string LanguageTable::GetText(int n) const {
  if (n < 1 || n > count_) return {};
  const Entry& entry = index_[static_cast<std::size_t>(n - 1)];
  if (entry.last < entry.first) return {};
  return std::string(store_.data() + entry.first - 1, static_cast<std::size_t>(entry.last - entry.first + 1));
}

}  // namespace kelvane
