// The language file: the door's prompts and messages, one text per line.
//
// The file is plain CP437 text the sysop edits with any editor. A line whose
// first character is ";" is a comment; every other line is the next text,
// numbered from 1, of which the first 70 characters are kept. Reading stops
// after 50 texts. Lines end with CR LF, LF or a lone CR; a Ctrl-Z ends the
// file as it does a DOS text file. Any other byte below 32 in a text (an ESC,
// a tab) is kept as a blank: the texts are shown on both screens.
//
// An empty line has no first character of its own: like the door always did,
// it is judged by the first character of the line before it, so an empty
// line after a comment is skipped and one after a text is an empty text.
// Language files written for the door keep their numbering so.
//
// The texts are kept back to back in one store with an index of first and
// last positions. The store holds 50 texts of 70 characters, so no text is
// ever lost for want of room; the 950 bytes that a complete language file of
// the door takes are well inside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvane {

inline constexpr std::size_t kMaxLanguageTexts = 50;
inline constexpr std::size_t kMaxLanguageTextLength = 70;
inline constexpr std::size_t kLanguageStoreSize = kMaxLanguageTexts * kMaxLanguageTextLength;

class LanguageTable {
 public:
  // Replaces the table with the texts of a language file's contents.
  void Parse(std::string_view contents);

  // Text number n; the empty text for a number the file does not hold.
  std::string GetText(int n) const;

  // How many texts the file held (at most 50).
  std::uint16_t count() const { return count_; }

 private:
  struct Entry {
    std::uint16_t first = 1;  // store positions from 1; last = first - 1 for an empty text
    std::uint16_t last = 0;
  };

  std::array<char, kLanguageStoreSize> store_{};
  std::array<Entry, kMaxLanguageTexts> index_{};
  std::uint16_t count_ = 0;
};

}  // namespace kelvane
