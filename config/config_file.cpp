/*
 * Builds the default configuration record and carries records between memory and disk as plain
 * bytes. A load reads into a buffer of its own and lays the bytes over the caller's record only
 * after the read has succeeded, so the caller fills the record first and the file overrides the
 * part it covers. A save resolves the path if the caller has not, then hands the whole record to
 * an atomic replace.
 */
#include "config/config_file.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <span>

#include "base/text_helpers.h"
#include "platform/dos_file.h"

namespace kelvane {

void ConfigString::Set(std::string_view s) {
  const std::size_t n = std::min(s.size(), text.size());
  std::copy_n(s.begin(), n, text.begin());
  // n is at most 255, the size of text, so the cast cannot wrap: a 300-character string is stored
  // with length 255.
  length = static_cast<std::uint8_t>(n);
}

ConfigRecord DefaultConfig(std::string_view ra_value) {
  ConfigRecord record;  // every byte zero
  record.ExternalViewer.Set("C:\\ZVIEW\\ZVIEW @ /N*N");
  // "c:\ra" and "c:\ra\" both give "C:\RA\FILEBASE\"; an empty value gives "\FILEBASE\", without a
  // drive.
  record.FileBaseDir.Set(CutString(UpperStr(AddBackslash(ra_value)) + "FILEBASE\\"));
  record.LightbarY.Set(24);
  record.AreaStatusY.Set(1);
  record.TimeStatusY.Set(2);
  record.MessageY.Set(3);
  record.DescStartY.Set(4);
  record.DescEndY.Set(23);
  record.SideCharsColor = 9;
  record.StatusBackColor = 1;
  record.StatusTextColor = 7;
  record.StatusHighColor = 15;
  record.LightbarActiveFg = 15;
  record.LightbarActiveBg = 1;
  record.LightbarInactiveFg = 7;
  record.LightbarInactiveBg = 0;
  record.MessageColor = 15;
  record.FileNameColor = 7;
  record.TagbarFg = 15;
  record.TagbarBg = 1;
  record.FileSizeColor = 8;
  record.DownloadCountColor = 11;
  record.DescriptionColor = 7;
  record.TagCharColor = 14;
  record.HelpColor = 3;
  record.HelpHighColor = 11;
  record.GlobalTextColor = 7;
  record.UserInputColor = 3;
  record.TagChar = '!';
  record.LanguageFile.Set("KELVANE.TXT");
  return record;
}

ConfigLoadResult LoadConfig(const platform::DriveMap& drives, std::string_view dos_path, ConfigRecord& record,
                            ConfigAccess access) {
  platform::DosFile file;
  const platform::DosError open_error = access == ConfigAccess::kReadOnly
                                            ? platform::DosFile::OpenForReading(drives, dos_path, file)
                                            : platform::DosFile::OpenForUpdate(drives, dos_path, file);
  if (open_error != platform::DosError::kNone) return {ConfigLoadOutcome::kNotOpened, open_error};

  // Read whole first, so that a failed read leaves the record as it was.
  std::array<std::uint8_t, kConfigRecordSize> bytes{};
  // A short file is no error: one of 600 bytes loads with a count of 600.
  std::size_t count = 0;
  const platform::DosError read_error = file.Read(bytes, count);
  if (read_error != platform::DosError::kNone) return {ConfigLoadOutcome::kReadFailed, read_error};
  // The bytes are in: the close of a file only read loses nothing.
  platform::IgnoreDosError(file.Close());
  // Only the bytes really read are passed on. The whole buffer would put its zeros over the
  // caller's values behind the end of a short file.
  ApplyConfigBytes(std::span(bytes).first(count), record);
  return {ConfigLoadOutcome::kLoaded, platform::DosError::kNone};
}

// The copy ignores field borders, which works because the record has no padding. A file may end
// inside a field: 513 bytes replace only the low byte of LightbarY.
void ApplyConfigBytes(std::span<const std::uint8_t> bytes, ConfigRecord& record) {
  std::copy_n(bytes.begin(), std::min(bytes.size(), kConfigRecordSize), RecordBytes(record));
}

platform::DosError SaveConfig(const platform::DriveMap& drives, std::string_view dos_path, const ConfigRecord& record) {
  return SaveConfig(platform::ResolveDosPath(drives, dos_path, platform::PathUse::kCreate), record);
}

platform::DosError SaveConfig(const platform::ResolvedPath& path, const ConfigRecord& record) {
  // The span covers the bytes behind each string's length too, and a record loaded from a short
  // file is written at full size.
  return platform::ReplaceFileAtomically(path, std::span(RecordBytes(record), kConfigRecordSize));
}

}  // namespace kelvane
