/*
 * Checks the byte helpers against values worked out by hand, such as packed dates and exact byte
 * sequences. Buffers are often prefilled with a marker value, so that a byte written in the wrong
 * place, or not at all, shows up in the comparison. The refusal tests expect std::invalid_argument
 * at the edges of ranges and records.
 */
#include "testsupport/byte_encoding.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace testsupport {
namespace {

TEST(PackDosDateTime, PacksDateHighAndTimeLow) {
  struct Case {
    DosDateTime when;
    std::uint32_t packed;
  };
  // In the last row, 2024 gives 44 << 9 | 2 << 5 | 29 = 0x585D, and 13:45:31 gives 13 << 11 | 45
  // << 5 | 15 = 0x6DAF.
  for (const Case& c : {
           Case{{1996, 3, 5, 12, 0, 0}, 0x20656000},      // date 0x2065, time 0x6000
           Case{{1980, 1, 1, 0, 0, 0}, 0x00210000},       // the first day DOS can date
           Case{{2107, 12, 31, 23, 59, 58}, 0xFF9FBF7D},  // the last second it can
           Case{{2024, 2, 29, 13, 45, 31}, 0x585D6DAF},   // odd seconds round down
       }) {
    EXPECT_EQ(PackDosDateTime(c.when), c.packed) << c.when.year << "-" << c.when.month << "-" << c.when.day;
  }
}

TEST(PackDosDateTime, UnpacksToTheSameDateWithEvenSeconds) {
  const DosDateTime when{2001, 10, 9, 8, 7, 7};
  const DosDateTime back = UnpackDosDateTime(PackDosDateTime(when));
  // Second 7 is stored as 3 and comes back as 6.
  EXPECT_EQ(back, (DosDateTime{2001, 10, 9, 8, 7, 6}));
}

TEST(PackDosDateTime, RefusesValuesOutsideTheBitFields) {
  // Each row breaks a single limit: year too low, year too high, month 13, day 0 and hour 24.
  for (const DosDateTime& bad :
       {DosDateTime{1979, 12, 31, 0, 0, 0}, DosDateTime{2108, 1, 1, 0, 0, 0}, DosDateTime{1996, 13, 1, 0, 0, 0},
        DosDateTime{1996, 1, 0, 0, 0, 0}, DosDateTime{1996, 1, 1, 24, 0, 0}}) {
    EXPECT_THROW(PackDosDateTime(bad), std::invalid_argument) << bad.year << "-" << bad.month << "-" << bad.day;
  }
}

TEST(LittleEndian, WritesLowByteFirst) {
  // The four writes cover all 12 bytes, so no 0xEE may remain.
  Bytes bytes(12, 0xEE);
  PutU16(bytes, 0, 0x1234);
  PutU32(bytes, 2, 0x89ABCDEF);
  PutI32(bytes, 6, -2);
  PutI16(bytes, 10, -32768);
  EXPECT_EQ(bytes, (Bytes{0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x80}));
  EXPECT_EQ(GetU16(bytes, 0), 0x1234);
  EXPECT_EQ(GetU32(bytes, 2), 0x89ABCDEFu);
}

TEST(LittleEndian, RefusesAFieldPastTheEnd) {
  Bytes bytes(4, 0);
  EXPECT_THROW(PutU32(bytes, 1, 0), std::invalid_argument);
  // An offset equal to the size leaves no room, even though it is not beyond the end.
  EXPECT_THROW(PutU16(bytes, 4, 0), std::invalid_argument);
  EXPECT_THROW(GetU32(bytes, 1), std::invalid_argument);
}

TEST(PutString, WritesLengthThenTextAndLeavesTheRestOfTheField) {
  Bytes bytes(8, 0xAA);
  // The field spans bytes 1 to 6: the length, three characters and two unused bytes that keep
  // 0xAA. Bytes 0 and 7 lie outside it.
  PutString(bytes, 1, "ABC", 5);
  EXPECT_EQ(bytes, (Bytes{0xAA, 3, 'A', 'B', 'C', 0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(GetString(bytes, 1), "ABC");
}

TEST(PutString, TakesATextOfExactlyItsCapacityAndRefusesALongerOne) {
  Bytes bytes(13, 0);
  PutString(bytes, 0, "ABCDEFGH.TXT", 12);
  EXPECT_EQ(bytes[0], 12);
  // The twelfth character lands at offset 12 because the length byte takes offset 0.
  EXPECT_EQ(bytes[12], 'T');
  EXPECT_THROW(PutString(bytes, 0, "ABCDEFGHI.TXT", 12), std::invalid_argument);
  // The field must fit the record even when the text is short.
  EXPECT_THROW(PutString(bytes, 2, "A", 12), std::invalid_argument);
}

TEST(FilledRecord, PatternDiffersFromZeroAndFromByteToByte) {
  const Bytes zero = FilledRecord(4, Filler::kZero);
  const Bytes pattern = FilledRecord(300, Filler::kPattern);
  EXPECT_EQ(zero, Bytes(4, 0));
  EXPECT_EQ(pattern[0], 7);
  EXPECT_EQ(pattern[1], 38);
  // 256 * 31 is a multiple of 256, so the value is 7 again, as at index 0.
  EXPECT_EQ(pattern[256], static_cast<std::uint8_t>((256 * 31 + 7) & 0xFF));
  for (std::size_t i = 1; i < pattern.size(); ++i) EXPECT_NE(pattern[i], pattern[i - 1]) << i;
}

TEST(ApplyPatches, OverwritesInOrderAndRefusesPatchesPastTheEnd) {
  Bytes bytes(4, 0);
  // The second patch replaces the 2 that the first one put at offset 2.
  ApplyPatches(bytes, {{1, {1, 2}}, {2, {9}}});
  EXPECT_EQ(bytes, (Bytes{0, 1, 9, 0}));
  EXPECT_THROW(ApplyPatches(bytes, {{3, {1, 2}}}), std::invalid_argument);
}

}  // namespace
}  // namespace testsupport
