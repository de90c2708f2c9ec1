#include "door/archive/testing/lsar_listing.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>

#include "door/archive/testing/tool_runner.h"

namespace kelvane::archive_testing {
namespace {

// Just enough JSON for lsar's -j output: objects, arrays, strings, numbers
// and the three words.
struct JsonValue {
  enum class Kind : std::uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::map<std::string, JsonValue> members;

  const JsonValue* Member(const std::string& key) const {
    const auto found = members.find(key);
    return found == members.end() ? nullptr : &found->second;
  }
};

class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : text_(text) {}

  bool ParseDocument(JsonValue& value) {
    if (!Parse(value)) return false;
    SkipBlanks();
    return at_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t'))
      ++at_;
  }

  bool Take(char c) {
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool Parse(JsonValue& value) {
    SkipBlanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return ParseObject(value);
    if (c == '[') return ParseArray(value);
    if (c == '"') {
      value.kind = JsonValue::Kind::kString;
      return ParseString(value.text);
    }
    for (const auto& [word, kind, truth] :
         {std::tuple{"true", JsonValue::Kind::kBool, 1.0}, std::tuple{"false", JsonValue::Kind::kBool, 0.0},
          std::tuple{"null", JsonValue::Kind::kNull, 0.0}}) {
      if (text_.substr(at_, std::string_view(word).size()) == word) {
        at_ += std::string_view(word).size();
        value.kind = kind;
        value.number = truth;
        return true;
      }
    }
    const std::string rest(text_.substr(at_, 64));
    char* end = nullptr;
    value.number = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str()) return false;
    value.kind = JsonValue::Kind::kNumber;
    at_ += static_cast<std::size_t>(end - rest.c_str());
    return true;
  }

  bool ParseObject(JsonValue& value) {
    value.kind = JsonValue::Kind::kObject;
    ++at_;
    if (Take('}')) return true;
    do {
      std::string key;
      SkipBlanks();
      if (!ParseString(key) || !Take(':')) return false;
      JsonValue member;
      if (!Parse(member)) return false;
      value.members[key] = std::move(member);
    } while (Take(','));
    return Take('}');
  }

  bool ParseArray(JsonValue& value) {
    value.kind = JsonValue::Kind::kArray;
    ++at_;
    if (Take(']')) return true;
    do {
      JsonValue item;
      if (!Parse(item)) return false;
      value.items.push_back(std::move(item));
    } while (Take(','));
    return Take(']');
  }

  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  bool ParseString(std::string& out) {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return false;
      const char escaped = text_[at_++];
      switch (escaped) {
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'r':
          out += '\r';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) return false;
          AppendUtf8(out, static_cast<unsigned>(std::strtoul(std::string(text_.substr(at_, 4)).c_str(), nullptr, 16)));
          at_ += 4;
          break;
        }
        default:
          out += escaped;
          break;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::vector<LsarEntry>> LsarList(const std::filesystem::path& archive, std::string* why) {
  if (!ToolInstalled("lsar")) return std::nullopt;
  const ToolResult result = RunTool(archive.parent_path(), {"lsar", "-j", archive.string()});
  const auto failed = [&](const char* what) {
    if (why != nullptr) {
      *why = std::string(what) + " (exit code " + std::to_string(result.exit_code) +
             "); standard output: " + result.output.substr(0, 300) +
             "; standard error: " + result.errors.substr(0, 300);
    }
    return std::nullopt;
  };
  if (!result.started) return failed("lsar did not start");
  if (result.exit_code != 0) return failed("lsar failed");
  JsonValue document;
  if (!JsonParser(result.output).ParseDocument(document)) return failed("lsar wrote no JSON document");
  const JsonValue* contents = document.Member("lsarContents");
  if (contents == nullptr || contents->kind != JsonValue::Kind::kArray) return failed("lsar listed no contents");

  std::vector<LsarEntry> entries;
  for (const JsonValue& item : contents->items) {
    LsarEntry entry;
    if (const JsonValue* name = item.Member("XADFileName")) entry.name = name->text;
    if (const JsonValue* size = item.Member("XADFileSize")) entry.size = static_cast<std::int64_t>(size->number);
    if (const JsonValue* directory = item.Member("XADIsDirectory")) entry.directory = directory->number != 0;
    for (const char* key : {"ZipCRC32", "ARJCRC32", "LHACRC16", "ARCCRC16", "RARCRC32", "RAR5CRC32", "7zCRC32"}) {
      if (const JsonValue* crc = item.Member(key)) {
        // lsar prints some 32-bit CRCs as signed numbers.
        entry.crc = static_cast<std::uint32_t>(static_cast<std::int64_t>(crc->number));
      }
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace kelvane::archive_testing
