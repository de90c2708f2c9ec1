// The archive reader object type and the records it hands out.
//
// One reader object per archive format derives from Archive. A reader is
// re-initialised by Detect for each archive it recognises, then walks the
// archive's headers one entry per FindFirst/FindNext call, keeping only its
// reading position, the entry just read, its quiet flag and why its walk
// ended (its end flag) between calls. It
// reads its bytes from the ArchiveSource attached to it for one listing
// (the archive file, opened once, or bytes in memory) and opens nothing
// itself. GetEntry turns the entry just read into the ArchiveEntry record
// the viewer lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "door/archive/listing_end.h"

namespace kelvane {

class ArchiveSource;

// As much of an archive's path as ShortDisplayName looks at.
inline constexpr std::size_t kArchivePathLength = 127;
inline constexpr std::size_t kEntryNameLength = 127;
inline constexpr std::size_t kFullNameLength = 255;
inline constexpr std::size_t kShortNameLength = 12;
inline constexpr std::size_t kCrcTextLength = 8;
// Detection looks at this many bytes from the start of a file.
inline constexpr std::size_t kDetectionBufferSize = 25600;

// The external program that can extract from an archive of a kind. Only
// kArj, kZip, kRar and kSevenZip lead to an extraction; the numbers are the
// kinds' own.
enum class ExtractorKind : std::uint8_t {
  kNone = 0,
  kArc = 1,
  kArj = 2,
  kLha = 5,
  kZip = 7,
  kRar = 10,
  kSevenZip = 11,
};

// The entry just read by FindFirst or FindNext, as the archive stores it.
struct EntryRecord {
  std::string name;          // the path as stored, as the archiver knows it, at most kEntryNameLength
  std::string display_name;  // the same path in CP437, for the screen
  std::int32_t uncompressed_size = 0;
  std::int32_t compressed_size = 0;
  std::string crc_text;  // 8 hex digits, or 4 hex digits and 4 blanks

  bool operator==(const EntryRecord&) const = default;
};

// One listed file of an archive.
struct ArchiveEntry {
  std::string short_name;    // name and extension without directory, blank-padded to 12
  std::string full_name;     // the name as stored, directories included: what the archiver is given
  std::string display_name;  // the full name in CP437 (the same unless it is stored in Unicode)
  std::int32_t uncompressed_size = 0;
  std::int32_t compressed_size = 0;
  std::string crc_text;

  bool operator==(const ArchiveEntry&) const = default;
};

class Archive {
 public:
  virtual ~Archive() = default;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // The six operations, in their slot order.

  // Reads the first entry header at the reading position (behind any
  // archive header) into the current entry and moves past it, or sets the
  // end flag.
  virtual void FindFirst() = 0;
  // The same for the next entry header.
  virtual void FindNext() = 0;
  // Reads the archive through once without filling the current entry, then
  // puts the reading position back and clears the end flag.
  virtual void Prescan();
  // Copies the current entry into the shared listing record.
  virtual void GetEntry(ArchiveEntry& shared) const;
  // Re-initialises the reader and tells whether the detection buffer (all
  // kDetectionBufferSize bytes, zeros behind the bytes read) holds this
  // format; on true the reading position is where the archive data begins.
  virtual bool Detect(std::span<const std::uint8_t> buffer, std::size_t bytes_read) = 0;
  // Copies the current entry to the caller.
  virtual void GetEntryRecord(EntryRecord& record) const;

  const std::string& archive_path() const { return archive_path_; }
  // The whole path the archive is opened by (a host path is never cut;
  // kArchivePathLength bounds only what is shown of it).
  void set_archive_path(std::string_view path);
  // The bytes the reader walks until another source (or none) is attached;
  // without one every read finds the end of the archive.
  void Attach(ArchiveSource* source) { source_ = source; }
  ExtractorKind extractor_kind() const { return extractor_kind_; }
  std::int32_t reading_position() const { return reading_position_; }
  // The end flag: set, with its reason, where the walk ends.
  bool at_end() const { return listing_end_.reason != EndReason::kNotEnded; }
  // Why the walk ended; kNotEnded while the end flag is clear.
  const ListingEnd& listing_end() const { return listing_end_; }
  bool quiet() const { return quiet_; }
  const EntryRecord& current_entry() const { return current_entry_; }

 protected:
  explicit Archive(ExtractorKind kind) : extractor_kind_(kind) {}

  ArchiveSource& source() const;

  // What every Detect does first: reading position 0, flags cleared. (The
  // extractor kind is the format's own and set at construction.)
  void Reinitialise();

  // Moves the reading position to `next` when it lies ahead of the current
  // one and within the signed 32-bit range; otherwise the archive cannot be
  // read further and the walk ends. Returns whether it moved.
  bool AdvanceTo(std::uint64_t next);

  // Ends the walk for `reason`; `check` names the check that fired (a
  // string literal). Once a read of the source has failed the end is put
  // down to that, whatever check the bytes it left then fail.
  void EndWalk(EndReason reason, std::string_view check = {});
  // Ends the walk where the read of a header at the reading position
  // brought fewer bytes than `check` needs: none at all where the bytes end
  // at that position or before it, part of the header otherwise.
  void EndAtShortRead(std::size_t bytes_read, std::string_view check);
  // Clears the end flag and its reason.
  void ResumeWalk();

  // How an archive stores an entry's name.
  enum class NameEncoding : std::uint8_t { kCp437, kUtf8 };

  // Fills the current entry from the stored name bytes (taken up to the
  // first NUL, at most 255 of them, the entry keeping at most 127). A UTF-8
  // name is kept as it is for the archiver, cut only between characters,
  // and shown in CP437; bytes that are not UTF-8 are shown as they are.
  void FillCurrentEntry(std::span<const std::uint8_t> stored_name, std::uint32_t uncompressed_size,
                        std::uint32_t compressed_size, std::string crc_text,
                        NameEncoding encoding = NameEncoding::kCp437);

  // Shows the current entry under the CP437 form of a UTF-8 name other
  // than the one the archiver is given; nothing when it is not UTF-8.
  void ShowNameAs(std::string_view utf8);

  std::string archive_path_;
  ArchiveSource* source_ = nullptr;
  const ExtractorKind extractor_kind_;
  std::int32_t reading_position_ = 0;
  EntryRecord current_entry_;
  // Why the walk ended, which is the end flag too: no end without its reason.
  ListingEnd listing_end_;
  bool quiet_ = false;
};

// The lowest offset p with first <= p < limit at which `pattern` stands in
// the buffer; the pattern may run past the limit but not past the buffer.
std::optional<std::size_t> FindSignature(std::span<const std::uint8_t> buffer, std::size_t first, std::size_t limit,
                                         std::span<const std::uint8_t> pattern);
std::optional<std::size_t> FindSignature(std::span<const std::uint8_t> buffer, std::size_t first, std::size_t limit,
                                         std::string_view pattern);

// The display form of a path: "...\" when it has a directory, else four
// blanks, then the DOS name (8) and extension (4 with its dot), padded with
// blanks to 16 characters. DOCS/READ.ME gives "...\READ.ME     ".
std::string ShortDisplayName(std::string_view path);

// The CRC texts of the listing: a 32-bit CRC as 8 upper-case hex digits, a
// 16-bit CRC as 4 digits followed by 4 blanks.
std::string CrcText32(std::uint32_t crc);
std::string CrcText16(std::uint16_t crc);

}  // namespace kelvane
