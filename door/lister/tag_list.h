// The tag list: the files a caller picked for download, and TAGLIST.RA.
//
// The TagList holds 50-byte TagEntry records, newest first. It is read from
// SessionDir + "TAGLIST.RA" at start (LoadTagList: the file's records in
// reverse order, so tags made earlier in the call survive a new start of the
// door) and written back at the normal end (SaveTagList: newest first), where
// the BBS's own download function takes it up. Each load and save of an
// unchanged list therefore reverses the order of the records in the file.
//
// Tagging is limited by the caller's download allowance (DownloadLimit, in
// kilobytes): a file is added only when its kilobytes are at most KbLeft.
// The figures the status bars show (TaggedKb, TaggedCount, KbLeft,
// TransferTime) are computed from the entries.
//
// Nothing here draws or ends the door: TagFile says why it refused a file
// (the caller shows language text 2 for the allowance), and the file
// operations report what the door must do with a failure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/filebase/file_base_records.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace kelvane {

// One record of TAGLIST.RA.
struct TagEntry {
  static constexpr std::size_t kSize = 50;
  static constexpr std::size_t kTagNameOffset = 0;  // the header's FileName
  static constexpr std::size_t kTagNameCapacity = 12;
  static constexpr std::size_t kCopiedStringOffset = 13;  // the header's string at 72
  static constexpr std::size_t kCopiedStringCapacity = 15;
  static constexpr std::size_t kCopiedByteOffset = 29;  // the header's byte at 71
  static constexpr std::size_t kTagAreaOffset = 30;
  static constexpr std::size_t kTagRecordOffset = 32;
  static constexpr std::size_t kTagSizeOffset = 34;
  static constexpr std::size_t kTagDateOffset = 38;
  static constexpr std::size_t kCopiedWordOffset = 42;  // the header's word at 168, widened to 32 bits
  static constexpr std::size_t kReservedOffset = 46;    // 46 to 49: zero

  std::array<std::uint8_t, kSize> bytes{};

  std::string TagName() const;
  std::string_view TagNameView() const;
  // The area the file was tagged in.
  std::uint16_t TagArea() const;
  // The position of the file's record in that area's header file, the first being 1.
  std::uint16_t TagRecord() const;
  void SetTagRecord(std::uint16_t record);
  std::int32_t TagSize() const;
  // DOS packed date and time.
  std::uint32_t TagDate() const;
};

static_assert(sizeof(TagEntry) == TagEntry::kSize && alignof(TagEntry) == 1);
static_assert(TagEntry::kTagNameOffset + 1 + TagEntry::kTagNameCapacity == TagEntry::kCopiedStringOffset);
static_assert(TagEntry::kCopiedStringOffset + 1 + TagEntry::kCopiedStringCapacity == TagEntry::kCopiedByteOffset);
static_assert(TagEntry::kReservedOffset + 4 == TagEntry::kSize);

// The entry for a file of area `current_area`; TagRecord stays 0 until
// TagFile sets it. The three fields the door does not interpret are copied
// unchanged. Of the two strings only the text is copied, the rest of their
// fields left zero; a length byte over its field's capacity is clamped.
TagEntry MakeTagEntry(const FileHeader& header, std::uint16_t current_area);

// The kilobytes a size counts for: size div 1024, rounded down. A negative
// size, which only a damaged header can hold, counts as 0.
std::int32_t KilobytesOf(std::int32_t size);

enum class TagOutcome : std::uint8_t {
  kAdded,          // the file is now the newest entry
  kAlreadyTagged,  // same name, size and record number: refused without a message
  kOverAllowance,  // more kilobytes than KbLeft: show language text 2 with ShowMessage
};

class TagList {
 public:
  // Entries are numbered from 0, the newest.
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const TagEntry& Entry(std::size_t index) const { return entries_[entries_.size() - 1 - index]; }
  // Removes entry `index` (0 the newest); the tag list screen's delete key.
  void RemoveAt(std::size_t index);
  // Puts an entry in front of all others.
  void AddNewest(const TagEntry& entry) { entries_.push_back(entry); }
  void Clear() { entries_.clear(); }

  // True when some entry has the header's FileName (exact, case-sensitive)
  // and FileSize. Area and record are not compared: the same file in two
  // areas, or two files of equal name and size, show as tagged together.
  bool IsTagged(const FileHeader& header) const;

  // Tags the file of a listing line: `record_no` is the line's RecordNo,
  // `current_area` the area being listed, `download_limit` the caller's
  // DownloadLimit. A file below 1024 bytes counts 0 kilobytes and can
  // always be tagged.
  TagOutcome TagFile(const FileHeader& header, std::uint16_t record_no, std::uint16_t current_area,
                     std::uint16_t download_limit);

  // Removes the tag of a file (entries with its FileName and FileSize). When
  // the newest entry matches, only it is removed; otherwise every matching
  // entry is. True when an entry was removed.
  bool UntagFile(const FileHeader& header);

  // The sum of every entry's kilobytes, wrapping at 65536.
  std::uint16_t TaggedKb() const;
  std::uint16_t TaggedCount() const { return static_cast<std::uint16_t>(entries_.size()); }
  // DownloadLimit - TaggedKb, or 0 when more is tagged than the allowance.
  std::uint16_t KbLeft(std::uint16_t download_limit) const;
  // The time a download of TaggedKb kilobytes needs at `baud_rate`, as
  // minutes with at least 4 digits, ":", two digits of seconds, blank-padded
  // in front to 7 characters: 150 kilobytes at 9600 give "0002:40".
  std::string TransferTime(std::uint16_t baud_rate) const;

 private:
  // Oldest first, so that tagging appends; Entry() numbers from the back.
  std::vector<TagEntry> entries_;
};

// The time text for a number of kilobytes at a line speed: characters per
// second are baud_rate div 10, or 1440 for a local logon (0) and for speeds
// below 10 bits per second, which would give none; the seconds are rounded
// to the nearest whole second.
std::string TransferTimeText(std::uint16_t kilobytes, std::uint16_t baud_rate);

inline constexpr char kTagListFileName[] = "TAGLIST.RA";

enum class TagListLoadOutcome : std::uint8_t {
  kLoaded,  // the file's records are the list
  kNoFile,  // TAGLIST.RA could not be opened: an empty list, no message
  kFailed,  // a read failed: end the door with `failure`
};

struct TagListLoadResult {
  TagListLoadOutcome outcome = TagListLoadOutcome::kLoaded;
  platform::FileFailure failure{};
};

// Replaces the list with the records of SessionDir + "TAGLIST.RA", the last
// record of the file becoming the newest entry.
TagListLoadResult LoadTagList(const platform::DriveMap& drives, std::string_view session_dir, TagList& list);
// The same from the tag list file `file`; a failure names it `named`.
TagListLoadResult LoadTagList(const platform::ResolvedPath& file, const std::string& named, TagList& list);
// The same from the file's bytes: each whole 50-byte record an entry, a
// part-record at the end passed over.
void ParseTagList(std::span<const std::uint8_t> bytes, TagList& list);

enum class TagListSaveOutcome : std::uint8_t {
  kSaved,       // TAGLIST.RA holds the list, newest first (an empty list: an empty file)
  kNotCreated,  // the file could not be created: the tags are lost for the BBS, no message
  kFailed,      // writing failed: `failure` and `host_errno` say why
};

struct TagListSaveResult {
  TagListSaveOutcome outcome = TagListSaveOutcome::kSaved;
  platform::FileFailure failure{};
  int host_errno = 0;  // why the write failed, in the system's words (0: unknown)
};

// Writes the list to SessionDir + "TAGLIST.RA", newest first, replacing the
// file in one step: the BBS finds the old list or the new one, never half of
// one. A file that cannot be created keeps its old content.
TagListSaveResult SaveTagList(const platform::DriveMap& drives, std::string_view session_dir, const TagList& list);
// The same into the tag list file `file`; a failure names it `named`.
TagListSaveResult SaveTagList(const platform::ResolvedPath& file, const std::string& named, const TagList& list);
// The bytes SaveTagList writes: the entries newest first.
std::vector<std::uint8_t> TagListBytes(const TagList& list);

}  // namespace kelvane
