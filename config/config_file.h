// Defaults, loading and saving of the configuration record.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "config/config_record.h"
#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace kelvane {

// The record the setup program starts from. `ra_value` is the value of the
// environment variable RA (empty when unset); FileBaseDir is built from it.
ConfigRecord DefaultConfig(std::string_view ra_value);

// How the file is opened. The door only reads its configuration, so a file
// kept read-only for the door's user is fine for it; the setup program opens
// it for reading and writing, and a read-only file counts as missing there.
enum class ConfigAccess : unsigned char { kReadOnly, kReadWrite };

enum class ConfigLoadOutcome : unsigned char {
  kLoaded,      // the file was opened and up to 1058 bytes were read
  kNotOpened,   // the file is missing or could not be opened
  kReadFailed,  // the file opened but a read failed (`error` says how)
};

struct ConfigLoadResult {
  ConfigLoadOutcome outcome = ConfigLoadOutcome::kNotOpened;
  platform::DosError error = platform::DosError::kNone;
};

// Reads up to 1058 bytes of the file over `record`: bytes the file does not
// supply keep the values the record held. A longer file is read only as far
// as the record goes. Drive letters resolve by `drives`.
ConfigLoadResult LoadConfig(const platform::DriveMap& drives, std::string_view dos_path, ConfigRecord& record,
                            ConfigAccess access);

// The bytes of a configuration file, as LoadConfig reads them, laid over
// `record`: at most the first 1058 count, and the fields they do not reach
// keep their values.
void ApplyConfigBytes(std::span<const std::uint8_t> bytes, ConfigRecord& record);

// Writes all 1058 bytes, replacing the file in one step: a crash leaves the
// old file or the new one, never half of one.
platform::DosError SaveConfig(const platform::DriveMap& drives, std::string_view dos_path, const ConfigRecord& record);
// The same, to a path already resolved on the host.
platform::DosError SaveConfig(const platform::ResolvedPath& path, const ConfigRecord& record);

}  // namespace kelvane
