// Byte-level building blocks of the fixture writers: little-endian numbers,
// length-prefixed strings with a fixed capacity, the DOS packed date and
// time, fill patterns for the bytes a record leaves unlisted, and raw byte
// patches for damaged-data fixtures.
//
// These are written on their own, without the door's decoders, so that the
// fixtures cross-check the production readers rather than mirror them.
// Misuse (a text longer than its field, a patch outside its record) throws
// std::invalid_argument: a fixture that cannot be written as described must
// fail the test loudly instead of being cut silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// Bytes of a text, one byte per character (the texts hold CP437 bytes).
Bytes ToBytes(std::string_view text);

void PutU8(Bytes& bytes, std::size_t offset, std::uint8_t value);
void PutU16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value);
void PutI16(Bytes& bytes, std::size_t offset, std::int16_t value);
void PutI32(Bytes& bytes, std::size_t offset, std::int32_t value);

std::uint16_t GetU16(const Bytes& bytes, std::size_t offset);
std::uint32_t GetU32(const Bytes& bytes, std::size_t offset);

// A length byte at offset followed by the characters of text. The bytes of
// the field after the text (up to capacity) are left as they are, as in a
// real record where they hold whatever was there before.
void PutString(Bytes& bytes, std::size_t offset, std::string_view text, std::size_t capacity);

// The text of a length-prefixed string field (length byte taken as it is).
std::string GetString(const Bytes& bytes, std::size_t offset);

// A calendar date and time of day as the DOS file services keep them.
struct DosDateTime {
  int year = 1996;  // 1980 to 2107
  int month = 3;    // 1 to 12
  int day = 5;      // 1 to 31
  int hour = 12;
  int minute = 0;
  int second = 0;  // stored in 2-second steps, odd seconds round down

  friend bool operator==(const DosDateTime&, const DosDateTime&) = default;
};

// The 32-bit packed form: date in the high word (bits 15-9 year - 1980,
// 8-5 month, 4-0 day), time in the low word (bits 15-11 hour, 10-5 minute,
// 4-0 seconds / 2). Throws for values that do not fit their bit fields.
std::uint32_t PackDosDateTime(const DosDateTime& when);

// The inverse of PackDosDateTime (seconds come back even).
DosDateTime UnpackDosDateTime(std::uint32_t packed);

// What the bytes of a record hold before its fields are written.
enum class Filler {
  kZero = 0,     // all zero, as a freshly written record
  kPattern = 1,  // byte i = (i * 31 + 7) mod 256: proves a reader carries or skips them
};

Bytes FilledRecord(std::size_t size, Filler filler);

// Raw bytes laid over an encoded record after its fields: the way to write
// damaged or unusual data that the readable fields cannot express.
struct BytePatch {
  std::size_t offset = 0;
  Bytes bytes{};
};

// Applies the patches in order; a patch reaching past the end throws.
void ApplyPatches(Bytes& bytes, const std::vector<BytePatch>& patches);

}  // namespace testsupport
