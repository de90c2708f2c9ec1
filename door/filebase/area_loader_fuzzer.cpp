// Loading one area from arbitrary header (HDR) and description (TXT) files,
// with and without the search filters, then reading each listed file's
// description again as the list screen does. The input (FuzzInput): a byte
// of flags (1 keyword filter, 2 date filter), the keyword and the header
// file as parts, the search date (32 bits), and the description file as
// the rest.
#include <memory>
#include <string>

#include "door/filebase/area_loader.h"
#include "platform/dos_file.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::unique_ptr<kelvane::AreaListing> listing = kelvane::AreaListing::Allocate();
  testsupport::FuzzInput input(data, size);
  const std::uint8_t flags = input.Byte();
  kelvane::SearchFilters filters;
  filters.SearchKeyword = kelvane::MakeSearchKeyword(input.Part());
  const std::string headers = input.Part();
  filters.SearchDate = static_cast<std::int32_t>(input.Long());
  const std::string texts = input.Rest();
  testsupport::WriteFuzzFile("HDR/FDB1.HDR", headers);
  testsupport::WriteFuzzFile("TXT/FDB1.TXT", texts);

  kelvane::FileBaseContext context;
  context.FileBaseDir = testsupport::FuzzScratchDir().string() + "/";
  context.CurrentArea = 1;
  const kelvane::AreaLoadResult result =
      kelvane::LoadArea(context, filters, (flags & 1) != 0, (flags & 2) != 0, *listing);
  if (!result.ok()) return 0;

  Require(listing->HeaderCount() <= kelvane::AreaListing::kHeaderSlotCount);
  Require(listing->LineCount() <= kelvane::AreaListing::kLineSlotCount);
  Require(listing->HeaderCount() * kelvane::FileHeader::kSize <= headers.size());
  platform::DosFile text;
  if (platform::DosFile::OpenForReading(kelvane::TextPath(context.FileBaseDir, 1), text) != platform::DosError::kNone) {
    return 0;
  }
  for (std::uint16_t n = 1; n <= listing->LineCount(); ++n) {
    const kelvane::ListLine& line = listing->Line(n);
    Require(line.HeaderSlot >= 1 && line.HeaderSlot <= listing->HeaderCount());
    Require(line.StartPos >= 1 && line.EndPos + 1 >= line.StartPos);
    Require(line.EndPos <= kelvane::AreaListing::kDescBufferSize);
    if (line.FirstLine == 1) {
      Require(!listing->ReadDescription(text, listing->HeaderOf(line)).failed());
      Require(listing->LineBytes(line).size() <= kelvane::AreaListing::kDescBufferSize);
    }
  }
  return 0;
}
