#include "door/filebase/find_area.h"

#include "door/filebase/record_reader.h"

namespace kelvane {

FindAreaResult FindArea(const FileBaseContext& context, AreaRecord& current) {
  RecordReader reader(AreaRecord::kSize);
  const std::string path = FilesRaPath(context.SystemDir);
  if (const platform::DosError error = reader.Open(*context.files, path); error != platform::DosError::kNone) {
    return {FindAreaOutcome::kNotOpened, {error, platform::FileOperation::kOpen, path}};
  }
  // The test comes before each read and looks at the record already in
  // memory, so a record that carries the wanted number stops the scan.
  while (current.AreaNumber() != context.CurrentArea) {
    const RecordReader::Step step = reader.Next(current.bytes);
    if (step == RecordReader::Step::kEnd) break;
    if (step == RecordReader::Step::kFailed) return {FindAreaOutcome::kFailed, reader.failure()};
    NumberAreaRecord(current, reader.position(), context.RaVersion);
  }
  if (const platform::DosError error = reader.Close(); error != platform::DosError::kNone) {
    return {FindAreaOutcome::kFailed, reader.Failure(error, platform::FileOperation::kClose)};
  }
  return {};
}

}  // namespace kelvane
