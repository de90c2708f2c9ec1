#include "door/archive/extractors/lsar_index.h"

#include <cstdlib>

#include "base/cp437.h"
#include "platform/dos_path.h"

namespace kelvane::extractors {
namespace {

// Objects and arrays inside one another deeper than this end the reading:
// lsar's listing nests a few levels, and the skipping recurses once a level.
constexpr int kMaxNesting = 64;

// A reader of just enough JSON: values are skipped or taken apart where the
// listing needs them. Any malformed input makes ok() false.
class JsonReader {
 public:
  // The reader keeps a view, so the text must outlive it.
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool ok() const { return ok_; }

  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t')) {
      ++pos_;
    }
  }
  // Moves past white space even when the answer is no, but never past the character asked about.
  bool Peek(char c) {
    SkipSpace();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }
  void Expect(char c) {
    if (!Take(c)) ok_ = false;
  }

  std::string String() {
    std::string out;
    if (!Take('"')) {
      ok_ = false;
      return out;
    }
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) break;
      const char e = text_[pos_++];
      switch (e) {
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'u': {
          unsigned long cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && pos_ + 1 < text_.size() && text_[pos_] == '\\' && text_[pos_ + 1] == 'u') {
            pos_ += 2;
            const unsigned long low = Hex4();
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(static_cast<char32_t>(cp), out);
          break;
        }
        default:
          out.push_back(e);
          break;
      }
    }
    ok_ = false;
    return out;
  }

  // A number, or any other value skipped (-1 then).
  long Value() {
    SkipSpace();
    if (pos_ >= text_.size()) {
      ok_ = false;
      return -1;
    }
    const char c = text_[pos_];
    if (c == '"') {
      String();
    } else if (c == '{') {
      SkipObject();
    } else if (c == '[') {
      SkipArray();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() &&
             (text_[pos_] == '-' || text_[pos_] == '+' || text_[pos_] == '.' || text_[pos_] == 'e' ||
              text_[pos_] == 'E' || (text_[pos_] >= '0' && text_[pos_] <= '9'))) {
        ++pos_;
      }
      // strtol needs a terminated string, which a view is not, hence the copy. It stops at the
      // first character that is not part of an integer, so 12.5 gives 12.
      return std::strtol(std::string(text_.substr(start, pos_ - start)).c_str(), nullptr, 10);
    } else {
      while (pos_ < text_.size() && text_[pos_] >= 'a' && text_[pos_] <= 'z') ++pos_;  // true, false, null
    }
    return -1;
  }

  void SkipObject() {
    if (!Enter()) return;
    Expect('{');
    if (!Take('}')) {
      do {
        String();
        Expect(':');
        Value();
      } while (ok_ && Take(','));
      Expect('}');
    }
    --depth_;
  }

  void SkipArray() {
    if (!Enter()) return;
    Expect('[');
    if (!Take(']')) {
      do {
        Value();
      } while (ok_ && Take(','));
      Expect(']');
    }
    --depth_;
  }

 private:
  // One level deeper, unless that is too deep (then the reading fails).
  bool Enter() {
    if (depth_ >= kMaxNesting) {
      ok_ = false;
      return false;
    }
    ++depth_;
    return true;
  }

  unsigned long Hex4() {
    if (pos_ + 4 > text_.size()) {
      ok_ = false;
      return 0;
    }
    char* end = nullptr;
    const std::string digits(text_.substr(pos_, 4));
    const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
    // strtoul stops at the first character that is no hex digit. For "12G4" end lies two
    // characters in, so the escape is refused.
    if (end != digits.c_str() + 4) ok_ = false;
    pos_ += 4;
    return value;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool ok_ = true;
};

LsarEntry ReadEntry(JsonReader& json) {
  LsarEntry entry;
  json.Expect('{');
  if (json.Take('}')) return entry;
  do {
    const std::string key = json.String();
    json.Expect(':');
    // A name that is not a string falls through to Value and is skipped, leaving entry.name as it
    // was, instead of failing the whole listing.
    if (key == "XADFileName" && json.Peek('"')) {
      entry.name = json.String();
    } else if (key == "XADIndex") {
      // An index that is not a number comes back as -1, and FindLsarIndex passes over such an
      // entry.
      entry.index = json.Value();
    } else {
      json.Value();
    }
  } while (json.ok() && json.Take(','));
  json.Expect('}');
  return entry;
}

std::string WithSlashes(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace

std::optional<std::vector<LsarEntry>> ParseLsarJson(std::string_view text) {
  JsonReader json(text);
  // Stays none when there is no lsarContents array, which callers can tell from an archive listed
  // with no entries: that gives an empty vector.
  std::optional<std::vector<LsarEntry>> entries;
  json.Expect('{');
  if (!json.Take('}')) {
    do {
      const std::string key = json.String();
      json.Expect(':');
      if (key == "lsarContents" && json.Peek('[')) {
        entries.emplace();
        json.Expect('[');
        if (!json.Take(']')) {
          do {
            entries->push_back(ReadEntry(json));
          } while (json.ok() && json.Take(','));
          json.Expect(']');
        }
      } else {
        json.Value();
      }
    } while (json.ok() && json.Take(','));
    json.Expect('}');
  }
  if (!json.ok()) return std::nullopt;
  return entries;
}

std::optional<long> FindLsarIndex(const std::vector<LsarEntry>& entries, std::string_view stored_name) {
  // The name as stored, and with its bytes from 80h up read as CP437, as
  // lsar lists a name of unknown encoding when told so.
  const std::string raw = WithSlashes(stored_name);
  const std::string cp437 = Cp437StreamToUtf8(raw);
  std::optional<long> found;
  for (const LsarEntry& entry : entries) {
    if (entry.index < 0) continue;
    if (!platform::SameNameIgnoringCase(entry.name, raw) && !platform::SameNameIgnoringCase(entry.name, cp437)) {
      continue;
    }
    // A second entry the name stands for: which one is meant is not known.
    if (found) return std::nullopt;
    found = entry.index;
  }
  return found;
}

}  // namespace kelvane::extractors
