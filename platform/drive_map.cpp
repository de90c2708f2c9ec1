/*
 * Holds a table of 26 host directories indexed by letter, where an empty string means unmapped,
 * and one map for the whole process behind a mutex. Environment values go through Map into a
 * table, and RootOf reads them back. ProgramDrives fills the shared map from the environment on
 * first use unless UseDrives has set it already.
 */
#include "platform/drive_map.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform {
namespace {

// The index of a drive letter in the table; nothing for another character.
std::optional<std::size_t> DriveIndex(char letter) {
  if (letter >= 'A' && letter <= 'Z') return static_cast<std::size_t>(letter - 'A');
  if (letter >= 'a' && letter <= 'z') return static_cast<std::size_t>(letter - 'a');
  return std::nullopt;
}

struct InstalledDrives {
  std::mutex mutex;
  std::optional<DriveMap> drives;
};

InstalledDrives& Installed() {
  static InstalledDrives installed;
  return installed;
}

}  // namespace

DriveMap DriveMap::FromEnvironment(const Lookup& lookup) {
  DriveMap drives;
  // Calling an empty std::function would throw, so it yields a map without drives.
  if (!lookup) return drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char* root = lookup(DriveVariableName(letter).c_str());
    if (root != nullptr) drives.Map(letter, root);
  }
  return drives;
}

DriveMap DriveMap::FromProcessEnvironment() {
  return FromEnvironment([](const char* name) { return std::getenv(name); });
}

DriveMap& DriveMap::Map(char letter, std::string host_directory) {
  if (const std::optional<std::size_t> index = DriveIndex(letter)) roots_[*index] = std::move(host_directory);
  return *this;
}

std::optional<std::string_view> DriveMap::RootOf(char letter) const {
  const std::optional<std::size_t> index = DriveIndex(letter);
  if (!index || roots_[*index].empty()) return std::nullopt;
  // The view points into this map's own string: mapping the letter again or destroying the map
  // invalidates it.
  return roots_[*index];
}

std::string DriveVariableName(char drive_letter) {
  std::string name = "KELVANE_DRIVE_";
  name += (drive_letter >= 'a' && drive_letter <= 'z') ? static_cast<char>(drive_letter - 'a' + 'A') : drive_letter;
  return name;
}

const DriveMap& ProgramDrives() {
  InstalledDrives& installed = Installed();
  const std::lock_guard lock(installed.mutex);
  if (!installed.drives) installed.drives = DriveMap::FromProcessEnvironment();
  // The reference outlives the lock, and UseDrives assigns to this same object, so no caller may
  // still be reading through it then.
  return *installed.drives;
}

void UseDrives(DriveMap drives) {
  InstalledDrives& installed = Installed();
  const std::lock_guard lock(installed.mutex);
  installed.drives = std::move(drives);
}

}  // namespace platform
