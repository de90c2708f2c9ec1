#include "door/filebase/area_listing.h"

#include <algorithm>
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
  listing->text_marks_.reset(new (std::nothrow) MarkWord[kTextBufferSize / 64 + 1]);
  if (!listing->header_pool_ || !listing->line_slots_ || !listing->text_buffer_ || !listing->text_marks_) {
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
  return line_slots_[number - 1];
}

ListLine& AreaListing::Line(std::uint16_t number) {
  if (number < 1 || number > kLineSlotCount) {
    static thread_local ListLine scratch;
    scratch = kNoLine;
    return scratch;
  }
  return line_slots_[number - 1];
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
