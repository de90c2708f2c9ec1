#include "door/lister/area_selection_lists.h"

#include <array>
#include <cstring>
#include <type_traits>
#include <utility>

#include "base/little_endian.h"
#include "door/filebase/record_reader.h"
#include "platform/dos_file.h"

namespace kelvane {

namespace {

// Header records summed per read: about 48 KB, a few reads for an area of
// a thousand files.
constexpr std::size_t kHeadersPerRead = 256;

// Reads FILES.RA or FGROUPS.RA record by record. `accept` looks at each
// record as read (numbered for the mode) and returns false once the list is
// full, which ends the read.
template <typename Record, typename Accept>
platform::FileFailure ReadRecords(const platform::FileSource& files, std::string_view path, std::uint8_t ra_version,
                                  Accept accept) {
  RecordReader reader(Record::kSize);
  if (const platform::DosError error = reader.Open(files, path); error != platform::DosError::kNone) {
    return reader.Failure(error, platform::FileOperation::kOpen);
  }
  Record record;
  for (;;) {
    const RecordReader::Step step = reader.Next(record.bytes);
    if (step == RecordReader::Step::kEnd) break;
    if (step == RecordReader::Step::kFailed) {
      // The read failure is the one to report.
      platform::IgnoreDosError(reader.Close());
      return reader.failure();
    }
    if constexpr (std::is_same_v<Record, AreaRecord>) {
      NumberAreaRecord(record, reader.position(), ra_version);
    } else {
      NumberGroupRecord(record, reader.position(), ra_version);
    }
    if (!accept(record)) break;
  }
  return reader.Failure(reader.Close(), platform::FileOperation::kClose);
}

}  // namespace

AreaSize AreaSizeKb(std::string_view file_base_dir, std::uint16_t area, const platform::FileSource& files) {
  platform::DosFile file;
  if (files.OpenForReading(HeaderPath(file_base_dir, area), file) != platform::DosError::kNone) {
    return {};
  }
  // Summed in 64 bits and cut to 16 at the end: the same as adding each
  // figure to a 16-bit total that wraps. A damaged negative size subtracts.
  std::int64_t total = 0;
  std::array<std::uint8_t, kHeadersPerRead * FileHeader::kSize> block;
  std::size_t held = 0;  // bytes of a record cut by the last read, at the block's start
  for (;;) {
    const std::span<std::uint8_t> space = std::span(block).subspan(held);
    std::size_t count = 0;
    if (const platform::DosError error = file.Read(space, count); error != platform::DosError::kNone) {
      // The read failure is the one to report.
      platform::IgnoreDosError(file.Close());
      return {0, file.Failure(error, platform::FileOperation::kRead)};
    }
    held += count;
    const std::size_t whole = held / FileHeader::kSize * FileHeader::kSize;
    for (std::size_t offset = 0; offset < whole; offset += FileHeader::kSize) {
      total += LoadLeSigned32(block, offset + FileHeader::kFileSizeOffset) / 1024;
    }
    std::memmove(block.data(), block.data() + whole, held - whole);
    held -= whole;
    // A read that does not fill the space has reached the end of the file.
    if (count < space.size()) break;
  }
  // A part-record the file ends in (`held`) counts for nothing, as
  // everywhere a record file is read.
  if (const platform::DosError error = file.Close(); error != platform::DosError::kNone) {
    return {0, file.Failure(error, platform::FileOperation::kClose)};
  }
  return {static_cast<std::uint16_t>(total), {}};
}

GroupListBuild BuildGroupList(std::string_view system_dir, std::uint8_t ra_version, const ListingRules& rules,
                              const platform::FileSource& files) {
  GroupListBuild build;
  bool current_found = false;
  build.failure = ReadRecords<GroupRecord>(files, FGroupsRaPath(system_dir), ra_version, [&](const GroupRecord& group) {
    if (!ListsGroup(group, rules)) return true;
    build.groups.push_back(group);
    if (!current_found && group.GroupNumber() == rules.FileGroup) {
      current_found = true;
      build.first_selected = build.groups.size();
    }
    return build.groups.size() < kMaxListedGroups;
  });
  if (build.failure.failed()) build.groups.clear();
  return build;
}

AreaListBuild BuildAreaList(const FileBaseContext& context, const ListingRules& rules) {
  AreaListBuild build;
  bool current_found = false;
  platform::FileFailure size_failure;
  build.failure = ReadRecords<AreaRecord>(
      *context.files, FilesRaPath(context.SystemDir), context.RaVersion, [&](const AreaRecord& area) {
        if (!ListsArea(area, rules)) return true;
        AreaSize size = AreaSizeKb(context.FileBaseDir, area.AreaNumber(), *context.files);
        if (size.failure.failed()) {
          size_failure = std::move(size.failure);
          return false;
        }
        build.areas.push_back({area, size.kb});
        if (!current_found && area.AreaNumber() == context.CurrentArea) {
          current_found = true;
          build.first_selected = build.areas.size();
        }
        return build.areas.size() < kMaxListedAreas;
      });
  if (!build.failure.failed()) build.failure = std::move(size_failure);
  if (build.failure.failed()) build.areas.clear();
  return build;
}

}  // namespace kelvane
