/*
 * Encodes and decodes the primitive values that the record writers place at fixed offsets in a
 * byte vector. The numeric accessors go through one little-endian writer or reader, which checks
 * the range before touching a byte. Records never grow here: a field or patch that does not fit
 * throws std::invalid_argument. A record is made by FilledRecord, then given its fields, then
 * patched, since each step overwrites what the one before left.
 */
#include "testsupport/byte_encoding.h"

#include <algorithm>
#include <stdexcept>

namespace testsupport {
namespace {

// Compares width with the space left instead of adding it to offset, since the sum could wrap
// around. With 4 bytes, offset 4 and width 2, the first test passes but 2 > 0 throws. A width of 0
// at the very end is accepted.
void CheckRange(const Bytes& bytes, std::size_t offset, std::size_t width) {
  if (offset > bytes.size() || width > bytes.size() - offset) {
    throw std::invalid_argument("field at offset " + std::to_string(offset) + " of width " + std::to_string(width) +
                                " does not fit a record of " + std::to_string(bytes.size()) + " bytes");
  }
}

void PutLittleEndian(Bytes& bytes, std::size_t offset, std::uint32_t value, std::size_t width) {
  CheckRange(bytes, offset, width);
  // The cast keeps the low 8 bits of the shifted value, so 0x1234 is stored as 0x34, then 0x12.
  for (std::size_t i = 0; i < width; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetLittleEndian(const Bytes& bytes, std::size_t offset, std::size_t width) {
  CheckRange(bytes, offset, width);
  std::uint32_t value = 0;
  // Widening to 32 bits before the shift keeps a high fourth byte from being shifted into the sign
  // bit of an int.
  for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes[offset + i]} << (8 * i);
  return value;
}

void CheckField(int value, int lowest, int highest, const char* what) {
  if (value < lowest || value > highest) {
    throw std::invalid_argument(std::string("DOS date and time: ") + what + " " + std::to_string(value) +
                                " is outside " + std::to_string(lowest) + " to " + std::to_string(highest));
  }
}

}  // namespace

Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

void PutU8(Bytes& bytes, std::size_t offset, std::uint8_t value) {
  PutLittleEndian(bytes, offset, value, 1);
}
void PutU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  PutLittleEndian(bytes, offset, value, 2);
}
void PutU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  PutLittleEndian(bytes, offset, value, 4);
}
void PutI16(Bytes& bytes, std::size_t offset, std::int16_t value) {
  // Converting to the unsigned type of the same width keeps the two's complement bits: -32768
  // becomes 0x8000 and is stored as 00 80.
  PutLittleEndian(bytes, offset, static_cast<std::uint16_t>(value), 2);
}
void PutI32(Bytes& bytes, std::size_t offset, std::int32_t value) {
  PutLittleEndian(bytes, offset, static_cast<std::uint32_t>(value), 4);
}

std::uint16_t GetU16(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(GetLittleEndian(bytes, offset, 2));
}
std::uint32_t GetU32(const Bytes& bytes, std::size_t offset) {
  return GetLittleEndian(bytes, offset, 4);
}

void PutString(Bytes& bytes, std::size_t offset, std::string_view text, std::size_t capacity) {
  // The length has to fit one byte, so 255 is the limit even for a larger capacity.
  if (text.size() > capacity || text.size() > 255) {
    throw std::invalid_argument("text \"" + std::string(text) + "\" is longer than its field of " +
                                std::to_string(capacity) + " characters at offset " + std::to_string(offset));
  }
  // Checks the length byte plus the full capacity, so a short text cannot hide a field that
  // reaches past the record.
  CheckRange(bytes, offset, capacity + 1);
  bytes[offset] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) bytes[offset + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

std::string GetString(const Bytes& bytes, std::size_t offset) {
  CheckRange(bytes, offset, 1);
  const std::size_t length = bytes[offset];
  // The length byte comes from the data and may exceed what is left, so the text is checked
  // separately before it is copied.
  CheckRange(bytes, offset + 1, length);
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1),
                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1 + length));
}

// For 1996-03-05 12:00:00 the date is 16 << 9 | 3 << 5 | 5 = 0x2065 and the time 12 << 11 =
// 0x6000, giving 0x20656000. Days are checked against 31 whatever the month, so February 31 is
// packed too.
std::uint32_t PackDosDateTime(const DosDateTime& when) {
  CheckField(when.year, 1980, 2107, "year");
  CheckField(when.month, 1, 12, "month");
  CheckField(when.day, 1, 31, "day");
  CheckField(when.hour, 0, 23, "hour");
  CheckField(when.minute, 0, 59, "minute");
  CheckField(when.second, 0, 59, "second");
  const std::uint32_t date =
      (std::uint32_t(when.year - 1980) << 9) | (std::uint32_t(when.month) << 5) | std::uint32_t(when.day);
  const std::uint32_t time =
      (std::uint32_t(when.hour) << 11) | (std::uint32_t(when.minute) << 5) | std::uint32_t(when.second / 2);
  return (date << 16) | time;
}

// Splits the bit fields without checking them: a packed 0 comes back as year 1980 with month 0 and
// day 0, which PackDosDateTime would refuse.
DosDateTime UnpackDosDateTime(std::uint32_t packed) {
  const std::uint32_t date = packed >> 16;
  const std::uint32_t time = packed & 0xFFFF;
  return DosDateTime{static_cast<int>((date >> 9) + 1980), static_cast<int>((date >> 5) & 0x0F),
                     static_cast<int>(date & 0x1F),        static_cast<int>(time >> 11),
                     static_cast<int>((time >> 5) & 0x3F), static_cast<int>((time & 0x1F) * 2)};
}

Bytes FilledRecord(std::size_t size, Filler filler) {
  Bytes bytes(size, 0);
  if (filler == Filler::kPattern) {
    // Neighbouring bytes differ by 31 modulo 256, and the sequence starts again after 256 bytes.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 31 + 7) & 0xFF);
  }
  return bytes;
}

void ApplyPatches(Bytes& bytes, const std::vector<BytePatch>& patches) {
  for (const BytePatch& patch : patches) {
    // The check runs patch by patch, so patches ahead of a failing one have already been applied
    // when it throws.
    CheckRange(bytes, patch.offset, patch.bytes.size());
    std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(patch.offset));
  }
}

}  // namespace testsupport
