// The in-memory listing of one file area: the two pools and the description
// buffer.
//
// AreaListing owns, for the whole run, the pools the listing is built in:
//   HeaderSlots  1000 FileHeader records (slots numbered 1 to 1000), the
//                headers of the loaded area in file order;
//   LineSlots    4000 ListLine records (lines numbered 1 to 4000), one per
//                description line of every listed file, in file order, the
//                lines of one file consecutive and its first line first;
//   DescBuffer   2048 bytes: the description of one file exactly as read
//                from TXT\FDBn.TXT at its DescPtr (DescBytes of them valid).
// Both pools are allocated once, when the listing is made, and only
// overwritten afterwards: loading an area (LoadArea, area_loader.h) costs file
// reads and nothing else. Slots and lines beyond HeaderCount and LineCount
// hold stale data that nothing reads.
//
// A ListLine does not copy its text: StartPos and EndPos index DescBuffer as
// it is filled by the read of that line's file. The page drawing therefore
// reads a file's description again (ReadDescription) before it draws the
// file's lines, and draws each line with LineBytes.
//
// The loader counts each listed file's lines but, where it holds the area's
// descriptions in its text buffer, leaves them uncut: a line slot is filled
// from the buffer when a line at or behind it is first looked at (Line), all
// files before it first. A caller sees one page of a listing that may hold
// 4000 lines, and a search passes over most listings unseen, so most lines
// are never cut at all. What Line gives is the same whenever it is asked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "door/filebase/description_lines.h"
#include "door/filebase/file_base_records.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"

namespace kelvane {

struct ListLine {
  std::uint16_t HeaderSlot = 0;  // the header slot (1 to 1000) of the line's file
  std::uint16_t RecordNo = 0;    // position of that file's record in HDR\FDBn.HDR, the first being 1
  std::uint32_t StartPos = 0;    // index in DescBuffer, counted from 1, of the line's first byte
  std::uint32_t EndPos = 0;      // index of its last byte (the CR itself for a line ended by CR);
                                 // StartPos > EndPos is an empty line
  std::uint8_t FirstLine = 0;    // 1 for the first line of a file, 0 for its further lines
  std::uint8_t PageTop = 0;      // kept by the page drawing: 1 when drawn on the window's first row
};

class AreaListing {
 public:
  static constexpr std::uint16_t kHeaderSlotCount = 1000;
  static constexpr std::uint16_t kLineSlotCount = 4000;
  static constexpr std::size_t kDescBufferSize = 2048;

  // Allocates both pools; nullptr when the memory cannot be had (the door
  // then ends with DOS error 8, not enough memory).
  static std::unique_ptr<AreaListing> Allocate();

  AreaListing(const AreaListing&) = delete;
  AreaListing& operator=(const AreaListing&) = delete;

  std::uint16_t HeaderCount() const { return header_count_; }
  std::uint16_t LineCount() const { return line_count_; }

  // Header slot `slot`, 1 to 1000.
  const FileHeader& Header(std::uint16_t slot) const;
  // The header of the file a line belongs to.
  const FileHeader& HeaderOf(const ListLine& line) const { return Header(line.HeaderSlot); }

  // Line `number`, 1 to 4000 (the listing is 1 to LineCount), cut first if
  // it is not yet. The page drawing sets PageTop through the mutable form.
  const ListLine& Line(std::uint16_t number) const;
  ListLine& Line(std::uint16_t number);

  // All 2048 bytes of the buffer and the count the last read delivered.
  std::span<const std::uint8_t, kDescBufferSize> DescBuffer() const { return desc_buffer_; }
  std::uint16_t DescBytes() const { return desc_bytes_; }

  // The bytes StartPos to EndPos of a line in DescBuffer, cut to DescBytes
  // (a description file changed since the load cannot make it reach stale
  // bytes); empty for an empty line. CR and LF bytes are left in: the
  // drawing skips them.
  std::span<const std::uint8_t> LineBytes(const ListLine& line) const;

  // Reads a file's description into DescBuffer the way the loader read it:
  // seek the open description file to the header's DescPtr and read up to
  // 2048 bytes. A DescPtr at or past the end of the file gives 0 bytes.
  platform::FileFailure ReadDescription(platform::DosFile& text_file, const FileHeader& header);

  // Makes the listing empty (HeaderCount and LineCount 0), as a search that
  // found nothing leaves it.
  void Clear() {
    header_count_ = 0;
    line_count_ = 0;
    listed_file_count_ = 0;
    cut_files_ = 0;
    cut_lines_ = 0;
  }

 private:
  // The loader reads the part of the description file that the area's
  // descriptions lie in with one read, into a buffer that holds the
  // descriptions of 1000 files stored one after the other (2048 bytes each at
  // most); pages that the reads never reach (a small area's) cost no memory.
  static constexpr std::size_t kTextBufferSize = std::size_t{kHeaderSlotCount} * kDescBufferSize;
  // Bytes behind what a read delivered that are set to 0, so that
  // measuring a description may read its blocks whole.
  static constexpr std::size_t kTextTailRoom = kDescriptionReadsBehind;

  // The pools the kernel reads into start on a page boundary: copies from
  // the page cache into a destination off a cache line's start run several
  // times slower on some processors.
  static constexpr std::size_t kReadAlignment = 4096;
  struct alignas(kReadAlignment) HeaderPool {
    FileHeader slots[kHeaderSlotCount];
  };
  struct alignas(kReadAlignment) TextBuffer {
    std::uint8_t bytes[kTextBufferSize + kTextTailRoom];
  };

  // Cuts the uncut listed files, in order, until line `number` is cut.
  void CutLinesThrough(std::uint16_t number) const;

  AreaListing() = default;

  friend struct AreaLoader;

  std::unique_ptr<HeaderPool> header_pool_;
  std::unique_ptr<ListLine[]> line_slots_;
  std::unique_ptr<TextBuffer> text_buffer_;
  // The listed files whose lines are counted in LineCount but not all cut,
  // in listing order; the first cut_files_ of them are cut, into lines 1 to
  // cut_lines_. Cutting changes what Line finds in a slot, never what it
  // gives, so the const operations may do it.
  // Each is a description `bytes` long (up to its NUL) at `offset` in the
  // text buffer, and the header slot of its file.
  std::unique_ptr<DescriptionPlace[]> listed_files_;
  std::uint16_t listed_file_count_ = 0;
  mutable std::uint16_t cut_files_ = 0;
  mutable std::uint16_t cut_lines_ = 0;
  std::uint16_t header_count_ = 0;
  std::uint16_t line_count_ = 0;
  std::array<std::uint8_t, kDescBufferSize> desc_buffer_{};
  std::uint16_t desc_bytes_ = 0;
};

}  // namespace kelvane
