/*
 * Checks the record's byte layout from both sides: values go in through the setters and are looked
 * up as raw bytes, or raw bytes are planted and read through the getters. The literal offsets are
 * repeated here on purpose of the check, so a changed entry in the field table fails a test
 * instead of moving both sides together.
 */
#include "door/session/exit_info.h"

#include <gtest/gtest.h>

namespace kelvane {
namespace {

TEST(ExitInfo, FieldsAreLittleEndianAtTheirOffsets) {
  ExitInfo info;
  info.SetBaudRate(0x1234);
  info.SetMinutesUsed(-2);
  info.SetFileArea(0xABCD);
  info.SetFileGroup(7);
  info.SetMinutesLeft(65535);
  info.SetDownloadLimit(5120);
  info.SetSecurityLevel(300);
  info.SetDateFormat(3);
  const auto& b = info.bytes();
  EXPECT_EQ(b[0], 0x34);
  EXPECT_EQ(b[1], 0x12);
  // -2 is stored as the unsigned word 0xFFFE, low byte first; the getter's cast back to a signed
  // type restores it.
  EXPECT_EQ(b[721], 0xFE);
  EXPECT_EQ(b[722], 0xFF);
  EXPECT_EQ(b[1196], 0xCD);
  EXPECT_EQ(b[1197], 0xAB);
  EXPECT_EQ(b[1199], 7);
  EXPECT_EQ(b[1293], 0xFF);
  EXPECT_EQ(b[1294], 0xFF);
  EXPECT_EQ(b[1305], 0x00);
  EXPECT_EQ(b[1306], 0x14);
  // 300 is 1 * 256 + 44.
  EXPECT_EQ(b[691], 44);
  EXPECT_EQ(b[692], 1);
  EXPECT_EQ(b[1157], 3);
  EXPECT_EQ(info.MinutesUsed(), -2);
  EXPECT_EQ(info.MinutesLeft(), 65535);
}

TEST(ExitInfo, StringsAreLengthPrefixedAndCutToTheirField) {
  ExitInfo info;
  info.SetUserName(std::string(40, 'N'));
  info.SetUserLocation("Here");
  info.SetLastCallDate("12-31-99");
  info.SetBirthDate("01-02-75");
  // The name field is 36 bytes wide, and one of them is the length, so 40 characters are cut to
  // 35.
  EXPECT_EQ(info.bytes()[241], 35);
  EXPECT_EQ(info.UserName(), std::string(35, 'N'));
  EXPECT_EQ(info.bytes()[277], 4);
  EXPECT_EQ(info.bytes()[278], 'H');
  EXPECT_EQ(info.UserLocation(), "Here");
  EXPECT_EQ(info.bytes()[666], 8);
  EXPECT_EQ(info.LastCallDate(), "12-31-99");
  EXPECT_EQ(info.bytes()[1137], 8);
  EXPECT_EQ(info.BirthDate(), "01-02-75");
}

TEST(ExitInfo, ALengthByteLargerThanItsFieldReadsTheWholeField) {
  ExitInfo info;
  info.bytes()[277] = 200;  // a damaged location: only its 25 characters count
  for (int i = 0; i < 25; ++i) info.bytes()[278 + i] = 'L';
  // The location ends at 302, so this byte belongs to what follows and must not show up in the
  // result.
  info.bytes()[303] = 'X';
  EXPECT_EQ(info.UserLocation(), std::string(25, 'L'));
}

TEST(ExitInfo, TheUserRecordIsTheBytesFrom241) {
  ExitInfo info;
  info.SetUserName("Ann");
  info.SetFileGroup(9);
  const auto user = info.UserRecord();
  EXPECT_EQ(user.size(), 1016u);
  EXPECT_EQ(user[0], 3);
  EXPECT_EQ(user[1], 'A');
  // The file group sits at 1199 in the record, which is 1199 - 241 = 958 in the user record.
  EXPECT_EQ(user[958], 9);
}

TEST(ExitInfo, LocalDefaultsLeaveEveryOtherByteZero) {
  const ExitInfo info = ExitInfo::LocalDefaults();
  EXPECT_EQ(info.UserName(), "Sysop");
  EXPECT_EQ(info.UserLocation(), "Locality");
  EXPECT_EQ(info.FileArea(), 1);
  EXPECT_EQ(info.FileGroup(), 1);
  EXPECT_EQ(info.MinutesUsed(), 0);
  EXPECT_EQ(info.SecurityLevel(), 65535);
  EXPECT_EQ(info.LastCallDate(), "01-01-96");
  EXPECT_EQ(info.DateFormat(), 1);
  EXPECT_EQ(info.MinutesLeft(), 60);
  EXPECT_EQ(info.BaudRate(), 9600);
  EXPECT_EQ(info.DownloadLimit(), 5120);

  // Minutes used is not set here, because its default of 0 equals the zeroed record.
  ExitInfo expected;
  expected.SetUserName("Sysop");
  expected.SetUserLocation("Locality");
  expected.SetFileArea(1);
  expected.SetFileGroup(1);
  expected.SetSecurityLevel(65535);
  expected.SetLastCallDate("01-01-96");
  expected.SetDateFormat(1);
  expected.SetMinutesLeft(60);
  expected.SetBaudRate(9600);
  expected.SetDownloadLimit(5120);
  EXPECT_EQ(info.bytes(), expected.bytes());
  std::size_t non_zero = 0;
  for (std::uint8_t byte : info.bytes()) non_zero += byte != 0;
  // Strings with their length bytes give 6 + 9 + 9; area, group, date format, minutes left and
  // download limit (0x1400) give 1 each; security level and baud rate (0x2580) give 2 each.
  EXPECT_EQ(non_zero, 33u);  // the eleven fields' own bytes, nothing else
}

}  // namespace
}  // namespace kelvane
