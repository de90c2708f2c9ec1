/*
 * Builds the standard set of readers and asks them, one after another, about the start of a
 * source. MakeStandardRegistry decides the order; DetectArchive shows each reader the same
 * zero-filled buffer and returns the first that accepts, still owned by the registry. That reader
 * keeps the state its Detect left, so a later detection through the same registry can overwrite
 * it.
 */
#include "door/archive/archive_registry.h"

#include <new>

#include "door/archive/arc_archive.h"
#include "door/archive/arj_archive.h"
#include "door/archive/lha_archive.h"
#include "door/archive/rar5_archive.h"
#include "door/archive/rar_archive.h"
#include "door/archive/seven_zip_archive.h"
#include "door/archive/zip_archive.h"

namespace kelvane {

bool ArchiveRegistry::Register(std::unique_ptr<Archive> reader) {
  // A null reader is refused too, so reader(i) can dereference every slot below count().
  if (!reader || count_ == kCapacity) return false;
  readers_[count_++] = std::move(reader);
  return true;
}

ArchiveRegistry MakeStandardRegistry() {
  ArchiveRegistry registry;
  registry.Register(std::make_unique<ZipArchive>());
  registry.Register(std::make_unique<ArjArchive>());
  registry.Register(std::make_unique<LhaArchive>());
  registry.Register(std::make_unique<ArcArchive>());
  registry.Register(std::make_unique<RarArchive>());
  registry.Register(std::make_unique<Rar5Archive>());
  registry.Register(std::make_unique<SevenZipArchive>());
  return registry;
}

Archive* DetectArchive(const ArchiveRegistry& registry, ArchiveSource& source, std::string_view path) {
  // Zeros behind the bytes read are part of what the readers look at.
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kDetectionBufferSize]());
  if (!buffer) return nullptr;
  const std::span<std::uint8_t> bytes(buffer.get(), kDetectionBufferSize);
  const std::size_t bytes_read = source.ReadAt(0, bytes);
  if (bytes_read == 0) return nullptr;

  for (std::size_t i = 0; i < registry.count(); ++i) {
    Archive& reader = registry.reader(i);
    reader.set_archive_path(path);
    if (reader.Detect(bytes, bytes_read)) {
      // Set again because Detect may reinitialise the reader, as ArjArchive does first thing.
      reader.set_archive_path(path);
      reader.Attach(&source);
      return &reader;
    }
  }
  return nullptr;
}

}  // namespace kelvane
