#include "door/filebase/area_listing.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace kelvane {
namespace {

// What a slot or line number outside the pools reads as: an empty header, an
// empty line. Only a programming error asks for one; it must not reach
// memory outside the pools.
const FileHeader kNoHeader{};
const ListLine kNoLine{};

}  // namespace

std::unique_ptr<AreaListing> AreaListing::Allocate() {
  std::unique_ptr<AreaListing> listing(new (std::nothrow) AreaListing());
  if (!listing) return nullptr;
  listing->header_pool_.reset(new (std::nothrow) HeaderPool());
  listing->line_slots_.reset(new (std::nothrow) ListLine[kLineSlotCount]());
  // Not cleared: only what a read put there is ever looked at, and pages the
  // reads never reach (a small area's) cost no memory.
  listing->text_buffer_.reset(new (std::nothrow) TextBuffer);
  listing->listed_files_.reset(new (std::nothrow) DescriptionPlace[kHeaderSlotCount]);
  if (!listing->header_pool_ || !listing->line_slots_ || !listing->text_buffer_ || !listing->listed_files_) {
    return nullptr;
  }
  return listing;
}

const FileHeader& AreaListing::Header(std::uint16_t slot) const {
  if (slot < 1 || slot > kHeaderSlotCount) return kNoHeader;
  return header_pool_->slots[slot - 1];
}

const ListLine& AreaListing::Line(std::uint16_t number) const {
  if (number < 1 || number > kLineSlotCount) return kNoLine;
  if (number > cut_lines_ && number <= line_count_) CutLinesThrough(number);
  return line_slots_[number - 1];
}

ListLine& AreaListing::Line(std::uint16_t number) {
  if (number < 1 || number > kLineSlotCount) {
    static thread_local ListLine scratch;
    scratch = kNoLine;
    return scratch;
  }
  if (number > cut_lines_ && number <= line_count_) CutLinesThrough(number);
  return line_slots_[number - 1];
}

// A file's lines as the loader counted them: CR ends a line and belongs to
// it, the line after it starts behind it, the last line ends with the
// description. Positions count from 1. PageTop belongs to the page drawing
// and keeps its value.
void AreaListing::CutLinesThrough(std::uint16_t number) const {
  while (cut_lines_ < number && cut_files_ < listed_file_count_) {
    const DescriptionPlace& file = listed_files_[cut_files_++];
    const std::uint8_t* bytes = text_buffer_->bytes + file.offset;
    std::uint32_t start = 1;
    std::uint8_t first = 1;
    while (cut_lines_ < line_count_) {
      ListLine& line = line_slots_[cut_lines_++];
      line.HeaderSlot = file.slot;
      line.RecordNo = file.slot;
      line.StartPos = start;
      line.FirstLine = first;
      const void* cr = start <= file.bytes ? std::memchr(bytes + start - 1, '\r', file.bytes - start + 1) : nullptr;
      if (cr == nullptr) {
        line.EndPos = file.bytes;
        break;
      }
      line.EndPos = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(cr) - bytes) + 1;
      start = line.EndPos + 1;
      first = 0;
    }
  }
}

std::span<const std::uint8_t> AreaListing::LineBytes(const ListLine& line) const {
  const std::uint32_t end = std::min<std::uint32_t>(line.EndPos, desc_bytes_);
  if (line.StartPos < 1 || line.StartPos > end) return {};
  return std::span<const std::uint8_t>(desc_buffer_).subspan(line.StartPos - 1, end - line.StartPos + 1);
}

platform::FileFailure AreaListing::ReadDescription(platform::DosFile& text_file, const FileHeader& header) {
  desc_bytes_ = 0;
  if (const platform::DosError error = text_file.Seek(header.DescPtr()); error != platform::DosError::kNone) {
    return text_file.Failure(error, platform::FileOperation::kSeek);
  }
  std::size_t count = 0;
  const platform::DosError error = text_file.Read(desc_buffer_, count);
  desc_bytes_ = static_cast<std::uint16_t>(count);
  if (error != platform::DosError::kNone) return text_file.Failure(error, platform::FileOperation::kRead);
  return {};
}

}  // namespace kelvane
