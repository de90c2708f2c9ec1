/*
 * Builds 50-byte tag entries from file headers, keeps them in one vector, works out the allowance
 * and transfer figures from it, and moves it to and from TAGLIST.RA. Tagging goes from TagFile
 * through MakeTagEntry to a duplicate test and then an allowance test that sums the entries
 * afresh, so there is no running total to keep in step. ParseTagList appends in file order while
 * TagListBytes reads through Entry, from the back; the two must stay paired for the newest-first
 * rule to hold. Load and save each have a form that resolves the path and hands over to the form
 * that does the work.
 */
#include "door/lister/tag_list.h"

#include <algorithm>

#include "base/little_endian.h"
#include "door/session/session_files.h"
#include "platform/dos_file.h"

namespace kelvane {
namespace {

// Takes the place of a speed whose tenth comes to 0, which also keeps TransferTimeText from
// dividing by zero.
constexpr std::uint32_t kLocalCharactersPerSecond = 1440;

// Copies a string field of `capacity` characters: the length byte, clamped
// to the capacity, and the text; the rest of the field stays zero, so no
// stray header bytes reach the BBS.
void CopyStringField(std::span<const std::uint8_t> from, std::size_t from_offset, std::span<std::uint8_t> to,
                     std::size_t to_offset, std::size_t capacity) {
  // The clamped length serves for both the stored byte and the copy: a length byte of 40 in a
  // 12-character field stores 12 and copies 12 characters, so the text cannot run into the next
  // field.
  const std::size_t length = PascalLength(from, from_offset, capacity);
  to[to_offset] = static_cast<std::uint8_t>(length);
  std::copy_n(from.begin() + from_offset + 1, length, to.begin() + to_offset + 1);
}

// The loose match behind IsTagged and UntagFile. TagFile compares the record number as well, so a
// file that already shows as tagged can still be added under another record.
bool SameFile(const TagEntry& entry, const FileHeader& header) {
  return entry.TagNameView() == header.FileNameView() && entry.TagSize() == header.FileSize();
}

// Open failures of a new file: the file cannot be created, as against a
// failure while its bytes are written.
bool IsCreateFailure(platform::DosError error) {
  // SaveTagList turns these codes into kNotCreated, which the door passes over quietly. A code not
  // listed here, one added to the enum later included, counts as a write failure and is reported.
  switch (error) {
    case platform::DosError::kFileNotFound:
    case platform::DosError::kPathNotFound:
    case platform::DosError::kTooManyOpenFiles:
    case platform::DosError::kAccessDenied:
    case platform::DosError::kInvalidDrive:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string TagEntry::TagName() const {
  return std::string(TagNameView());
}

// The view refers to this entry's own bytes. Do not keep it across a change to the list that holds
// the entry, since the vector may move or erase it; TagName gives a copy for that.
std::string_view TagEntry::TagNameView() const {
  return PascalView(bytes, kTagNameOffset, kTagNameCapacity);
}

std::uint16_t TagEntry::TagArea() const {
  return LoadLe16(bytes, kTagAreaOffset);
}

std::uint16_t TagEntry::TagRecord() const {
  return LoadLe16(bytes, kTagRecordOffset);
}

void TagEntry::SetTagRecord(std::uint16_t record) {
  StoreLe16(bytes, kTagRecordOffset, record);
}

std::int32_t TagEntry::TagSize() const {
  return LoadLeSigned32(bytes, kTagSizeOffset);
}

std::uint32_t TagEntry::TagDate() const {
  return LoadLe32(bytes, kTagDateOffset);
}

TagEntry MakeTagEntry(const FileHeader& header, std::uint16_t current_area) {
  TagEntry entry;
  CopyStringField(header.bytes, FileHeader::kFileNameOffset, entry.bytes, TagEntry::kTagNameOffset,
                  TagEntry::kTagNameCapacity);
  CopyStringField(header.bytes, FileHeader::kCopiedStringOffset, entry.bytes, TagEntry::kCopiedStringOffset,
                  TagEntry::kCopiedStringCapacity);
  entry.bytes[TagEntry::kCopiedByteOffset] = header.bytes[FileHeader::kCopiedByteOffset];
  StoreLe16(entry.bytes, TagEntry::kTagAreaOffset, current_area);
  StoreLe16(entry.bytes, TagEntry::kTagRecordOffset, 0);
  // The cast keeps the bits, so a negative size comes back unchanged from TagSize and SameFile
  // still matches the header.
  StoreLe32(entry.bytes, TagEntry::kTagSizeOffset, static_cast<std::uint32_t>(header.FileSize()));
  StoreLe32(entry.bytes, TagEntry::kTagDateOffset, header.FileDate());
  // Loaded unsigned, so the upper half is zero: 0xBEEF is stored as EF BE 00 00.
  StoreLe32(entry.bytes, TagEntry::kCopiedWordOffset, LoadLe16(header.bytes, FileHeader::kCopiedWordOffset));
  StoreLe32(entry.bytes, TagEntry::kReservedOffset, 0);
  return entry;
}

std::int32_t KilobytesOf(std::int32_t size) {
  // The sign is tested first because division rounds toward zero: -5000 would give -4 and lower
  // the tagged sum.
  return size < 0 ? 0 : size / 1024;
}

void TagList::RemoveAt(std::size_t index) {
  // Past the end there is nothing to remove, and the subtraction below would step in front of the
  // first entry.
  if (index >= entries_.size()) return;
  // Counts from the back, as Entry does: of four entries, index 1 is the third one stored.
  entries_.erase(entries_.end() - 1 - static_cast<std::ptrdiff_t>(index));
}

bool TagList::IsTagged(const FileHeader& header) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const TagEntry& entry) { return SameFile(entry, header); });
}

TagOutcome TagList::TagFile(const FileHeader& header, std::uint16_t record_no, std::uint16_t current_area,
                            std::uint16_t download_limit) {
  // The entry is built before the tests so that the duplicate test compares the name as it would
  // be stored, after clamping.
  TagEntry entry = MakeTagEntry(header, current_area);
  entry.SetTagRecord(record_no);
  // Tested before the allowance, so tagging a file again with nothing left is refused as a
  // duplicate and brings up no allowance text. The area is left out: equal name, size and record
  // number in two areas count as one file.
  const bool already = std::any_of(entries_.begin(), entries_.end(), [&](const TagEntry& other) {
    return other.TagNameView() == entry.TagNameView() && other.TagSize() == entry.TagSize() &&
           other.TagRecord() == entry.TagRecord();
  });
  if (already) return TagOutcome::kAlreadyTagged;
  if (KilobytesOf(header.FileSize()) > KbLeft(download_limit)) return TagOutcome::kOverAllowance;
  AddNewest(entry);
  return TagOutcome::kAdded;
}

bool TagList::UntagFile(const FileHeader& header) {
  // back() may not be called on an empty vector, so this test has to come first.
  if (entries_.empty()) return false;
  if (SameFile(entries_.back(), header)) {
    entries_.pop_back();
    return true;
  }
  return std::erase_if(entries_, [&](const TagEntry& entry) { return SameFile(entry, header); }) > 0;
}

std::uint16_t TagList::TaggedKb() const {
  std::uint32_t sum = 0;
  // Each entry is rounded down before it is added, so two files of 1023 bytes add 0, not 1.
  for (const TagEntry& entry : entries_) sum += static_cast<std::uint32_t>(KilobytesOf(entry.TagSize()));
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

std::uint16_t TagList::KbLeft(std::uint16_t download_limit) const {
  const std::uint16_t tagged = TaggedKb();
  // Compared before subtracting: 400 tagged against a limit of 250 gives 0, where the 16-bit
  // difference would come out as 65386.
  return tagged > download_limit ? 0 : static_cast<std::uint16_t>(download_limit - tagged);
}

std::string TagList::TransferTime(std::uint16_t baud_rate) const {
  return TransferTimeText(TaggedKb(), baud_rate);
}

std::string TransferTimeText(std::uint16_t kilobytes, std::uint16_t baud_rate) {
  std::uint32_t per_second = baud_rate / 10;
  if (per_second == 0) per_second = kLocalCharactersPerSecond;
  // At most 65535 * 1024 = 67107840, so the doubling below stays within 32 bits. Adding half the
  // divisor does the rounding: 150 kilobytes at 1440 per second give (307200 + 1440) / 2880 = 107
  // seconds, shown as 0001:47.
  const std::uint32_t bytes = std::uint32_t{kilobytes} * 1024;
  // Rounded to the nearest second, halves up.
  const std::uint32_t seconds = (2 * bytes + per_second) / (2 * per_second);
  std::string minutes = std::to_string(seconds / 60);
  // The size test keeps the unsigned pad count from wrapping; five or more minute digits stay as
  // they are.
  if (minutes.size() < 4) minutes.insert(0, 4 - minutes.size(), '0');
  const std::uint32_t rest = seconds % 60;
  std::string text = minutes + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
  if (text.size() < 7) text.insert(0, 7 - text.size(), ' ');
  return text;
}

namespace {

// The name a failure of the tag list file gives it: the session directory
// and the name the file has there (taglist.ra beside exitinfo.bbs).
std::string TagListNamed(std::string_view session_dir, const platform::ResolvedPath& file) {
  const std::string_view name = file.ok() ? platform::DosFileName(file.host_path) : kTagListFileName;
  return std::string(session_dir) + std::string(name);
}

}  // namespace

TagListLoadResult LoadTagList(const platform::DriveMap& drives, std::string_view session_dir, TagList& list) {
  const platform::ResolvedPath file = SessionFilePath(drives, session_dir, kTagListFileName);
  return LoadTagList(file, TagListNamed(session_dir, file), list);
}

TagListLoadResult LoadTagList(const platform::ResolvedPath& file, const std::string& named, TagList& list) {
  // Cleared before anything can fail, so a missing file or a failed read leaves an empty list and
  // not the earlier entries.
  list.Clear();
  // A door killed while it saved the list left its temporary file.
  platform::RemoveStaleReplacements(file);
  platform::DosFile opened;
  if (platform::DosFile::OpenForReading(file, opened) != platform::DosError::kNone)
    return {TagListLoadOutcome::kNoFile};
  std::string bytes;
  // The bytes are parsed after both the read and the close have succeeded, so a failure cannot
  // leave half a list.
  if (const platform::DosError error = opened.ReadToEnd(bytes); error != platform::DosError::kNone) {
    return {TagListLoadOutcome::kFailed, {error, platform::FileOperation::kRead, named}};
  }
  if (const platform::DosError error = opened.Close(); error != platform::DosError::kNone) {
    return {TagListLoadOutcome::kFailed, {error, platform::FileOperation::kClose, named}};
  }
  ParseTagList(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), list);
  return {};
}

void ParseTagList(std::span<const std::uint8_t> bytes, TagList& list) {
  list.Clear();
  TagEntry entry;
  // The offset moves on by a whole record that was there, so it cannot pass the size and the
  // unsigned subtraction cannot wrap. With 70 bytes, the 20 left after the first record end the
  // loop.
  for (std::size_t offset = 0; bytes.size() - offset >= TagEntry::kSize; offset += TagEntry::kSize) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), TagEntry::kSize, entry.bytes.begin());
    list.AddNewest(entry);
  }
}

std::vector<std::uint8_t> TagListBytes(const TagList& list) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(list.size() * TagEntry::kSize);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const TagEntry& entry = list.Entry(i);
    bytes.insert(bytes.end(), entry.bytes.begin(), entry.bytes.end());
  }
  return bytes;
}

TagListSaveResult SaveTagList(const platform::DriveMap& drives, std::string_view session_dir, const TagList& list) {
  const platform::ResolvedPath file = SessionFilePath(drives, session_dir, kTagListFileName);
  return SaveTagList(file, TagListNamed(session_dir, file), list);
}

TagListSaveResult SaveTagList(const platform::ResolvedPath& file, const std::string& named, const TagList& list) {
  int host_errno = 0;
  platform::ReplaceOptions options;
  // Points at the local above, which outlives the call and is then copied into the result.
  options.failure_errno = &host_errno;
  const platform::DosError error = platform::ReplaceFileAtomically(file, TagListBytes(list), options);
  if (error == platform::DosError::kNone) return {};
  const platform::FileFailure failure{error, platform::FileOperation::kWrite, named};
  if (IsCreateFailure(error)) return {TagListSaveOutcome::kNotCreated, failure, host_errno};
  return {TagListSaveOutcome::kFailed, failure, host_errno};
}

}  // namespace kelvane
