// Entry names that an archive stores in Unicode, for a screen in the PC's
// code page.
//
// The DOS formats store names as CP437 bytes, which the door shows as they
// are. Newer archivers store UTF-8 (ZIP with its UTF-8 flag or the Unicode
// path field, ZIPs made on Unix, RAR 5) or UTF-16 (7-Zip); such a name is
// handed to the archiver as UTF-8 and shown as its CP437 form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvane {

// The CP437 form of a UTF-8 name: ASCII as it is, every other character as
// the CP437 byte that shows it or "?" where CP437 has none; none when the
// bytes are not UTF-8 (a broken or overlong sequence, a surrogate).
std::optional<std::string> Utf8NameToCp437(std::string_view utf8);

// Whether the bytes hold one from 80h up.
bool HoldsHighBytes(std::string_view bytes);

// The UTF-8 form of UTF-16 code units, little-endian in `bytes` (an odd
// last byte is passed over); an unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(std::span<const std::uint8_t> bytes);

// The longest start of a UTF-8 text of at most `limit` bytes that does not
// end inside a character.
std::string_view CutUtf8(std::string_view utf8, std::size_t limit);

}  // namespace kelvane
