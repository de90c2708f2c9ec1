#include "archivers/lsar_json.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace kelvane::archivers {
namespace {

using nlohmann::json;

// The keys under which lsar reports an entry's CRC, one per format.
constexpr const char* kCrcKeys[] = {"ZipCRC32", "ARJCRC32", "LHACRC16", "ARCCRC16", "RARCRC32", "RAR5CRC32", "7zCRC32"};

// A whole number of the listing that fits a long, else none.
std::optional<long> WholeNumber(const json& value) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) return std::nullopt;
    return static_cast<long>(number);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

LsarEntry ReadEntry(const json& item) {
  LsarEntry entry;
  if (const auto name = item.find("XADFileName"); name != item.end() && name->is_string()) {
    entry.name = name->get<std::string>();
  }
  if (const auto index = item.find("XADIndex"); index != item.end()) entry.index = WholeNumber(*index).value_or(-1);
  if (const auto size = item.find("XADFileSize"); size != item.end()) entry.size = WholeNumber(*size).value_or(0);
  if (const auto directory = item.find("XADIsDirectory"); directory != item.end()) {
    entry.directory = directory->is_boolean() ? directory->get<bool>() : WholeNumber(*directory).value_or(0) != 0;
  }
  for (const char* key : kCrcKeys) {
    // lsar prints some 32-bit CRCs as signed numbers.
    if (const auto crc = item.find(key); crc != item.end() && crc->is_number_integer()) {
      entry.crc = static_cast<std::uint32_t>(crc->get<std::int64_t>());
    }
  }
  return entry;
}

}  // namespace

std::optional<std::vector<LsarEntry>> ParseLsarJson(std::string_view text) {
  if (text.size() > kMaxLsarListingBytes) return std::nullopt;
  // Once a value opens too deep everything after it is dropped as it is
  // read, so no deep document is ever built.
  bool too_deep = false;
  const json::parser_callback_t within_nesting = [&too_deep](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxLsarNesting) {
      too_deep = true;
    }
    return !too_deep;
  };
  const json document = json::parse(text, within_nesting, /*allow_exceptions=*/false);
  if (too_deep || document.is_discarded() || !document.is_object()) return std::nullopt;
  const auto contents = document.find("lsarContents");
  if (contents == document.end() || !contents->is_array()) return std::nullopt;
  std::vector<LsarEntry> entries;
  entries.reserve(contents->size());
  for (const json& item : *contents) {
    if (!item.is_object()) return std::nullopt;
    entries.push_back(ReadEntry(item));
  }
  return entries;
}

}  // namespace kelvane::archivers
