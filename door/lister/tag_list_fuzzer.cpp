// TAGLIST.RA from arbitrary bytes: the list the door starts with (each whole
// 50-byte record an entry; a part-record at the end is the end), the tag
// figures and the transfer time drawn from it, and the bytes saved at a
// normal end, which read back as the same list. The first two bytes are
// the line speed.
#include <cstring>
#include <span>
#include <vector>

#include "door/lister/tag_list.h"
#include "testsupport/fuzz_files.h"

using testsupport::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint16_t baud_rate = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  const std::span<const std::uint8_t> file(data + 2, size - 2);
  kelvane::TagList list;
  kelvane::ParseTagList(file, list);
  Require(list.size() == file.size() / kelvane::TagEntry::kSize);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Require(list.Entry(i).TagName().size() <= kelvane::TagEntry::kTagNameCapacity);
  }
  Require(list.TransferTime(baud_rate).size() >= 7);
  Require(list.TaggedCount() == list.size());

  const std::vector<std::uint8_t> saved = kelvane::TagListBytes(list);
  Require(saved.size() == list.size() * kelvane::TagEntry::kSize);
  kelvane::TagList again;
  kelvane::ParseTagList(saved, again);
  Require(again.size() == list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Saved newest first, read back oldest first: the order turns round.
    Require(std::memcmp(again.Entry(i).bytes.data(), list.Entry(list.size() - 1 - i).bytes.data(),
                        kelvane::TagEntry::kSize) == 0);
  }
  return 0;
}
