/*
 * Holds what the format readers share: the state of a walk (reading position, end reason, quiet
 * flag, current entry) and the text forms of names and CRCs. The derived class supplies FindFirst
 * and FindNext; the helpers here fill the entry, move the position forward or end the walk with a
 * reason. Since at_end looks at that reason alone, a new walk has to clear it first, through
 * Reinitialise or ResumeWalk. GetEntry then turns the current entry into the record the viewer
 * lists.
 */
#include "door/archive/archive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "door/archive/archive_source.h"
#include "door/archive/entry_names.h"

namespace kelvane {
namespace {

// The reading position is a signed 32-bit number, so this is the furthest offset AdvanceTo can
// store.
constexpr std::int32_t kLastPosition = INT32_MAX;

// The parts of a DOS path and how much of each is kept, as DOS splits a
// path: the directory up to its last "\" or ":", the extension from the
// last dot of the rest.
constexpr std::size_t kDirectoryLength = 67;
constexpr std::size_t kNameLength = 8;
constexpr std::size_t kExtensionLength = 4;
// Four characters of directory mark, 8 of name and 4 of extension add up to exactly this, so the
// widest name gets no padding.
constexpr std::size_t kDisplayNameLength = 16;

// The high digit comes first and leading zeros stay: 0x0A3F gives "0A3F".
void AppendHexWord(std::string& text, std::uint16_t word) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(word >> shift) & 0xF];
}

}  // namespace

// Callers get a reference, so a reader with nothing attached is given one shared empty source in
// place of a null pointer.
ArchiveSource& Archive::source() const {
  static MemorySource nothing{std::span<const std::uint8_t>()};
  return source_ != nullptr ? *source_ : nothing;
}

// The position is saved before FindFirst moves it, so the next FindFirst starts at the same header
// again. The loop leaves only with the end flag set; without ResumeWalk a caller's own loop on
// at_end would stop at once. The current entry is not put back.
void Archive::Prescan() {
  const std::int32_t saved_position = reading_position_;
  quiet_ = true;
  FindFirst();
  while (!at_end()) FindNext();
  quiet_ = false;
  reading_position_ = saved_position;
  ResumeWalk();
}

// The short name drops the first 4 of the 16 display characters, the directory mark, and keeps the
// 12 behind it: DOCS/READ.ME gives "READ.ME" and five blanks.
void Archive::GetEntry(ArchiveEntry& shared) const {
  shared.short_name = ShortDisplayName(current_entry_.display_name).substr(4, kShortNameLength);
  shared.full_name = current_entry_.name;
  shared.display_name = current_entry_.display_name;
  shared.uncompressed_size = current_entry_.uncompressed_size;
  shared.compressed_size = current_entry_.compressed_size;
  shared.crc_text = current_entry_.crc_text;
}

void Archive::GetEntryRecord(EntryRecord& record) const {
  record = current_entry_;
}

void Archive::set_archive_path(std::string_view path) {
  archive_path_.assign(path);
}

// The archive path and the attached source stay as they are; only the state of the walk is reset.
void Archive::Reinitialise() {
  reading_position_ = 0;
  ResumeWalk();
  quiet_ = false;
  current_entry_ = EntryRecord();
}

// A step to the same position is refused like a step back, so a header whose sizes lead to itself
// cannot keep the walk going forever. On refusal the position stays where it was.
bool Archive::AdvanceTo(std::uint64_t next) {
  if (next <= static_cast<std::uint64_t>(reading_position_)) {
    EndWalk(EndReason::kNoProgress);
    return false;
  }
  // This has to come before the narrowing cast, which would turn 80000000h into a negative
  // position.
  if (next > static_cast<std::uint64_t>(kLastPosition)) {
    EndWalk(EndReason::kBeyondReach);
    return false;
  }
  reading_position_ = static_cast<std::int32_t>(next);
  return true;
}

// The source is asked at the moment the walk ends, so a host error takes precedence over the
// caller's reason and the check name is dropped.
void Archive::EndWalk(EndReason reason, std::string_view check) {
  listing_end_ = source().ReadFailed() ? ListingEnd{EndReason::kUnreadableFile, {}} : ListingEnd{reason, check};
}

void Archive::EndAtShortRead(std::size_t bytes_read, std::string_view check) {
  if (bytes_read > 0) {
    EndWalk(EndReason::kTruncatedHeader, check);
    return;
  }
  // A walk that jumps over an entry's data lands behind the end of the
  // bytes when they end inside that data.
  const std::optional<std::uint64_t> size = source().Size();
  // In a file of 61 bytes whose next header is due at 63, the data before it was cut. A position
  // equal to the size means the data was whole and only the end mark is lacking; an unknown size
  // is reported that way too.
  const bool inside_data = size && static_cast<std::uint64_t>(reading_position_) > *size;
  EndWalk(inside_data ? EndReason::kTruncatedData : EndReason::kNoEndMark);
}

void Archive::ResumeWalk() {
  listing_end_ = ListingEnd();
}

void Archive::FillCurrentEntry(std::span<const std::uint8_t> stored_name, std::uint32_t uncompressed_size,
                               std::uint32_t compressed_size, std::string crc_text, NameEncoding encoding) {
  // Without a NUL the search returns the end, so a field filled to its last byte is taken whole.
  const auto nul = std::find(stored_name.begin(), stored_name.end(), std::uint8_t{0});
  const std::string_view stored(reinterpret_cast<const char*>(stored_name.data()),
                                std::min(static_cast<std::size_t>(nul - stored_name.begin()), kFullNameLength));
  std::optional<std::string> shown;
  // A name without high bytes reads the same in both encodings and needs no conversion; it takes
  // the other branch, as does one that fails to convert.
  if (encoding == NameEncoding::kUtf8 && HoldsHighBytes(stored)) shown = Utf8NameToCp437(stored);
  if (shown) {
    // The two cuts differ because CP437 has one byte per character: of 100 two-byte characters the
    // stored name keeps 63 (126 bytes), the shown name all 100.
    current_entry_.name.assign(CutUtf8(stored, kEntryNameLength));
    current_entry_.display_name = shown->substr(0, kEntryNameLength);
  } else {
    current_entry_.name.assign(stored.substr(0, kEntryNameLength));
    current_entry_.display_name = current_entry_.name;
  }
  // The formats store unsigned sizes; the entry holds them as the signed
  // 32-bit numbers the listing shows, so a size of 2 GB or more is negative.
  current_entry_.uncompressed_size = static_cast<std::int32_t>(uncompressed_size);
  current_entry_.compressed_size = static_cast<std::int32_t>(compressed_size);
  current_entry_.crc_text = std::move(crc_text);
}

// Only the shown name changes, so this has to follow FillCurrentEntry, which would overwrite it.
void Archive::ShowNameAs(std::string_view utf8) {
  const std::string_view name = utf8.substr(0, std::min(utf8.find('\0'), kFullNameLength));
  if (const std::optional<std::string> shown = Utf8NameToCp437(name)) {
    current_entry_.display_name = shown->substr(0, kEntryNameLength);
  }
}

std::optional<std::size_t> FindSignature(std::span<const std::uint8_t> buffer, std::size_t first, std::size_t limit,
                                         std::span<const std::uint8_t> pattern) {
  if (pattern.empty() || pattern.size() > buffer.size()) return std::nullopt;
  // Trims the limit to the last start at which the whole pattern fits: 10 bytes and a pattern of 4
  // give 7, so p is at most 6 and the comparison stays inside the buffer.
  limit = std::min(limit, buffer.size() - pattern.size() + 1);
  // The first byte is looked for with memchr and only its places compared
  // further: detection searches windows of thousands of bytes per reader.
  const std::uint8_t* bytes = buffer.data();
  for (std::size_t p = first; p < limit; ++p) {
    const void* found = std::memchr(bytes + p, pattern[0], limit - p);
    if (found == nullptr) break;
    // After a failed comparison the search goes on one byte behind this hit, so overlapping
    // candidates are not missed.
    p = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - bytes);
    std::size_t matched = 1;
    while (matched < pattern.size() && bytes[p + matched] == pattern[matched]) ++matched;
    if (matched == pattern.size()) return p;
  }
  return std::nullopt;
}

// The length comes from the view, so a pattern may contain zero bytes.
std::optional<std::size_t> FindSignature(std::span<const std::uint8_t> buffer, std::size_t first, std::size_t limit,
                                         std::string_view pattern) {
  return FindSignature(buffer, first, limit,
                       std::span(reinterpret_cast<const std::uint8_t*>(pattern.data()), pattern.size()));
}

std::string ShortDisplayName(std::string_view path) {
  std::string dos(path.substr(0, kArchivePathLength));
  std::replace(dos.begin(), dos.end(), '/', '\\');

  // The directory is split off first so that a dot inside it is not taken for the start of the
  // extension. A drive alone counts as a directory: A:READ.ME splits behind the colon.
  const std::size_t directory_end = dos.find_last_of("\\:");
  const std::size_t rest_start = directory_end == std::string::npos ? 0 : directory_end + 1;
  const std::string_view directory = std::string_view(dos).substr(0, std::min(rest_start, kDirectoryLength));
  const std::string_view rest = std::string_view(dos).substr(rest_start);
  const std::size_t dot = rest.rfind('.');
  const std::string_view name = rest.substr(0, std::min(dot, rest.size()));
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);

  // Of the directory only its presence shows. LONGFILENAME.HTML becomes four blanks and
  // "LONGFILE.HTM".
  std::string display = directory.empty() ? "    " : "...\\";
  display += name.substr(0, kNameLength);
  display += extension.substr(0, kExtensionLength);
  if (display.size() < kDisplayNameLength) display.append(kDisplayNameLength - display.size(), ' ');
  return display;
}

std::string CrcText32(std::uint32_t crc) {
  std::string text;
  AppendHexWord(text, static_cast<std::uint16_t>(crc >> 16));
  AppendHexWord(text, static_cast<std::uint16_t>(crc & 0xFFFF));
  return text;
}

// The blanks bring the text to the 8 characters of CrcText32, so both kinds fill the same column:
// 0x1A2B gives "1A2B" and four blanks.
std::string CrcText16(std::uint16_t crc) {
  std::string text;
  AppendHexWord(text, crc);
  text += "    ";
  return text;
}

}  // namespace kelvane
