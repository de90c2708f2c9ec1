// Loading one area from arbitrary header (HDR) and description (TXT) bytes,
// with and without the search filters, in memory, then checking every listed
// line against the description a read at its file's DescPtr gives. The
// input (FuzzInput): a byte of flags (1 keyword filter, 2 date filter), the
// keyword and the header file as parts, the search date (32 bits), and the
// description file as the rest.
#include <memory>
#include <span>
#include <string>

#include "door/filebase/area_loader.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

namespace {

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<kelvane::AreaListing> listing = kelvane::AreaListing::Allocate();
  testsupport::FuzzInput input(data, size);
  const std::uint8_t flags = input.Byte();
  kelvane::SearchFilters filters;
  filters.SearchKeyword = kelvane::MakeSearchKeyword(input.Part());
  const std::string headers = input.Part();
  filters.SearchDate = static_cast<std::int32_t>(input.Long());
  const std::string texts = input.Rest();

  const kelvane::AreaLoadResult result = kelvane::LoadAreaFromBytes(BytesOf(headers), BytesOf(texts), filters,
                                                                    (flags & 1) != 0, (flags & 2) != 0, *listing);
  Require(result.ok());
  Require(listing->HeaderCount() <= kelvane::AreaListing::kHeaderSlotCount);
  Require(listing->LineCount() <= kelvane::AreaListing::kLineSlotCount);
  Require(listing->HeaderCount() * kelvane::FileHeader::kSize <= headers.size());

  // Each file's lines cut its description (up to 2048 bytes at DescPtr) at
  // its CRs, one after the other, the last one ending at a NUL or the end.
  std::string description;
  std::uint32_t next_start = 1;
  for (std::uint16_t n = 1; n <= listing->LineCount(); ++n) {
    const kelvane::ListLine& line = listing->Line(n);
    Require(line.HeaderSlot >= 1 && line.HeaderSlot <= listing->HeaderCount());
    Require(line.RecordNo == line.HeaderSlot);
    if (line.FirstLine == 1) {
      const std::uint32_t desc_ptr = listing->HeaderOf(line).DescPtr();
      description = desc_ptr < texts.size() ? texts.substr(desc_ptr, kelvane::AreaListing::kDescBufferSize) : "";
      next_start = 1;
    }
    Require(line.StartPos == next_start);
    Require(line.EndPos + 1 >= line.StartPos && line.EndPos <= description.size());
    const bool last = n == listing->LineCount() || listing->Line(static_cast<std::uint16_t>(n + 1)).FirstLine == 1;
    if (!last) {
      Require(line.EndPos >= 1 && description[line.EndPos - 1] == '\r');
    } else {
      Require(line.EndPos == description.size() || description[line.EndPos] == '\0');
    }
    // The line's own bytes hold neither a CR nor a NUL.
    const std::uint32_t text_end = last ? line.EndPos : line.EndPos - 1;
    for (std::uint32_t at = line.StartPos; at <= text_end; ++at) {
      Require(description[at - 1] != '\r' && description[at - 1] != '\0');
    }
    next_start = line.EndPos + 1;
  }
  return 0;
}
