/*
 * Checks the bounds-checked readers and writers on small arrays, with fields that just fit, miss
 * by a byte or lie at offsets near the top of size_t. Reads are compared with values worked out by
 * hand. Refused stores are compared with a copy of the record taken before them.
 */
#include "base/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

namespace kelvane {
namespace {

// Adding a field's width to this offset wraps round to a small number, so a check written as
// offset + width <= size would wrongly let it pass.
constexpr std::size_t kFar = std::numeric_limits<std::size_t>::max();

// Seven bytes: every read either lies wholly inside them or reads as 0.
constexpr std::array<std::uint8_t, 7> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFF};

struct ReadCase {
  const char* name;
  std::size_t offset;
  std::uint8_t byte;
  std::uint16_t le16;
  std::uint32_t le32;
};

class FieldReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FieldReads, AFieldOutsideTheBytesReadsAsZero) {
  const ReadCase& c = GetParam();
  EXPECT_EQ(LoadByte(kBytes, c.offset), c.byte);
  EXPECT_EQ(LoadLe16(kBytes, c.offset), c.le16);
  EXPECT_EQ(LoadLe32(kBytes, c.offset), c.le32);
}

// At offset 3 the four bytes 04 05 06 FF just fit, giving FF060504h. At offset 5 two are left:
// enough for the 16-bit read, while the 32-bit one gives 0.
INSTANTIATE_TEST_SUITE_P(Offsets, FieldReads,
                         ::testing::Values(ReadCase{"AtTheStart", 0, 0x01, 0x0201, 0x04030201},
                                           ReadCase{"EndingOnTheLastByte", 3, 0x04, 0x0504, 0xFF060504},
                                           ReadCase{"TwoBytesLeft", 5, 0x06, 0xFF06, 0},
                                           ReadCase{"OneByteLeft", 6, 0xFF, 0, 0},
                                           ReadCase{"JustPastTheEnd", 7, 0, 0, 0},
                                           ReadCase{"AnOffsetThatWouldOverflow", kFar - 1, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WideFieldReads, SignedSixtyFourBitAndPatternFields) {
  const std::array<std::uint8_t, 9> bytes = {0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x11};
  EXPECT_EQ(LoadLeSigned32(bytes, 0), -2);
  // The low half FE FF FF FF is FFFFFFFEh and the high half 00 00 00 80 is 80000000h.
  EXPECT_EQ(LoadLe64(bytes, 0), 0x80000000FFFFFFFEull);
  EXPECT_EQ(LoadLe64(bytes, 2), 0u) << "seven bytes left";
  EXPECT_TRUE(BytesAre(bytes, 8, "\x11"));
  // The literal is in two parts because "A" would otherwise be read as a further digit of the hex
  // escape.
  EXPECT_FALSE(BytesAre(bytes, 8,
                        "\x11"
                        "A"))
      << "the pattern runs past the end";
  EXPECT_FALSE(BytesAre(bytes, kFar, "x"));
}

TEST(FieldStores, AFieldOutsideTheRecordIsNotWritten) {
  std::array<std::uint8_t, 6> record{};
  StoreLe16(record, 0, 0x1234);
  StoreLe32(record, 2, 0xAABBCCDD);
  EXPECT_EQ(record, (std::array<std::uint8_t, 6>{0x34, 0x12, 0xDD, 0xCC, 0xBB, 0xAA}));
  const auto before = record;
  StoreLe16(record, 5, 0xFFFF);
  StoreLe32(record, 3, 0xFFFFFFFF);
  StoreLe32(record, kFar - 1, 0xFFFFFFFF);
  EXPECT_EQ(record, before);
}

TEST(PascalStrings, TheLengthByteIsClampedToTheField) {
  // A 3-character field at offset 1 whose length byte claims 9.
  const std::array<std::uint8_t, 6> record = {0x00, 9, 'A', 'B', 'C', 'D'};
  // This field takes offsets 1 to 4. With capacity 4 it ends on offset 5, the last byte; with
  // capacity 5 it would need offset 6.
  EXPECT_EQ(PascalView(record, 1, 3), "ABC");
  EXPECT_EQ(LoadPascalString(record, 1, 4), "ABCD");
  EXPECT_EQ(PascalView(record, 1, 5), "") << "the field runs past the record";
  EXPECT_EQ(PascalLength(record, kFar, 3), 0u);
  // Here capacity + 1 would wrap to 0 and seem to fit, so PascalLength tests for this capacity
  // first.
  EXPECT_EQ(PascalLength(record, 0, kFar), 0u);
}

TEST(PascalStrings, AStoreIsCutToTheFieldAndKeepsTheBytesBehindIt) {
  std::array<std::uint8_t, 6> record = {0, 'x', 'x', 'x', 'x', 'x'};
  StorePascalString(record, 0, 3, "HELLO");
  EXPECT_EQ(record, (std::array<std::uint8_t, 6>{3, 'H', 'E', 'L', 'x', 'x'}));
  StorePascalString(record, 0, 1, "");
  EXPECT_EQ(record, (std::array<std::uint8_t, 6>{0, 'H', 'E', 'L', 'x', 'x'}));
  const auto before = record;
  // "AB" and its length byte would fit in the three bytes left, but a field of capacity 3 needs
  // four: the field's size decides, not the text's.
  StorePascalString(record, 3, 3, "AB");
  EXPECT_EQ(record, before) << "a field that does not fit is left alone";
}

}  // namespace
}  // namespace kelvane
