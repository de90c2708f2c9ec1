#include "door/search/search_date.h"

#include <gtest/gtest.h>

#include <string>

#include "door/filebase/file_base_records.h"
#include "door/search/search_kind.h"
#include "testsupport/filebase_writer.h"

namespace kelvane {
namespace {

TEST(DateFieldValueTest, TwoCharactersFromAFixedPositionCutToEightBits) {
  struct Case {
    const char* text;
    std::size_t position;
    std::int32_t value;
    const char* what;
  };
  const Case cases[] = {
      {"05-03-96", 1, 5, "day"},
      {"05-03-96", 4, 3, "month"},
      {"05-03-96", 7, 96, "year"},
      {"1-3-96", 1, 0, "\"1-\" is no number"},
      {"1-3-96", 4, 247, "\"-9\": the low 8 bits of -9"},
      {"1-3-96", 7, 0, "nothing stands there"},
      {" 7-03-96", 1, 7, "a leading blank"},
      {"+7", 1, 7, "a plus sign"},
      {"-1", 1, 255, "minus one"},
      {"-0", 1, 0, "minus zero"},
      {"7 ", 1, 0, "a trailing blank"},
      {"ab", 1, 0, "letters"},
      {"", 1, 0, "an empty text"},
      {"12345678", 8, 8, "one character left"},
      {"12-34-5x", 7, 0, "a digit and a letter"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateFieldValue(c.text, c.position), c.value) << c.what;
  }
}

TEST(SearchDateTest, FieldsByTheCallersDateFormat) {
  struct Case {
    std::uint8_t format;
    const char* typed;
  };
  // 1 March 1996 in each layout; unknown codes read as DD-MM-YY.
  const Case cases[] = {{1, "01-03-96"}, {2, "03-01-96"}, {3, "96-03-01"},
                        {0, "01-03-96"}, {4, "01-03-96"}, {255, "01-03-96"}};
  for (const Case& c : cases) {
    EXPECT_EQ(SearchDateOf(c.typed, c.format, 2025), 960301) << int{c.format} << " " << c.typed;
  }
  // The separators are never looked at.
  EXPECT_EQ(SearchDateOf("01/03/96", 1, 2025), 960301);
  EXPECT_EQ(SearchDateOf("01x03y96", 1, 2025), 960301);
}

// A typed yy is 20yy up to the current year, 19yy after it, on the scale of
// FileDateValue.
TEST(SearchDateTest, TwoDigitYearsAcrossTheCentury) {
  struct Case {
    const char* typed;
    std::int32_t current_year;
    std::int32_t search_date;
  };
  // 15-06-25 in 2025 is this year; 01-01-26 in 2025 is 1926; a clock before
  // 2000 reads every year as 19yy, as the date always was.
  const Case cases[] = {
      {"01-03-96", 2025, 960301},  {"31-12-99", 2025, 991231}, {"01-01-00", 2025, 1000101}, {"01-01-24", 2025, 1240101},
      {"15-06-25", 2025, 1250615}, {"01-01-26", 2025, 260101}, {"01-01-26", 2030, 1260101}, {"01-01-50", 2049, 500101},
      {"01-01-50", 2050, 1500101}, {"01-01-24", 1999, 240101},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SearchDateOf(c.typed, 1, c.current_year), c.search_date) << c.typed << " in " << c.current_year;
  }
}

// The filter compares FileDateValue >= SearchDate: the days either side of
// a typed date, on both sides of 2000.
TEST(SearchDateTest, FilesEitherSideOfTheTypedDate) {
  auto value = [](int year, int month, int day) {
    testsupport::FileSpec file;
    file.name = "A.ZIP";
    file.date = testsupport::DosDateTime{year, month, day, 10, 0, 0};
    const testsupport::Bytes bytes = testsupport::EncodeFileHeader(file, 0);
    FileHeader header;
    std::copy(bytes.begin(), bytes.end(), header.bytes.begin());
    return FileDateValue(header);
  };
  struct Case {
    const char* typed;
    int before[3];
    int on[3];
  };
  const Case cases[] = {
      {"01-01-24", {2023, 12, 31}, {2024, 1, 1}},
      {"01-03-96", {1996, 2, 29}, {1996, 3, 1}},
      {"01-01-00", {1999, 12, 31}, {2000, 1, 1}},
  };
  for (const Case& c : cases) {
    const std::int32_t date = SearchDateOf(c.typed, 1, 2025);
    EXPECT_LT(value(c.before[0], c.before[1], c.before[2]), date) << c.typed;
    EXPECT_GE(value(c.on[0], c.on[1], c.on[2]), date) << c.typed;
  }
  // A date of the 1990s no longer lets a file of 1995 through just because
  // every date after 1999 did before.
  EXPECT_LT(value(1995, 6, 1), SearchDateOf("01-01-96", 1, 2025));
  EXPECT_GE(value(2001, 6, 1), SearchDateOf("01-01-96", 1, 2025));
}

// The misread one-digit date: day 0 and month 247 from the fixed positions,
// no year (00, so 2000): files from 2003 on pass.
TEST(SearchDateTest, OneDigitFieldsAreMisread) {
  EXPECT_EQ(SearchDateOf("1-3-96", 1, 2025), 1000000 + 24700);
  EXPECT_EQ(SearchDateOf("1-3-96", 1, 1999), 24700);
  // A negative year field (its low 8 bits above 99) counts as years after 1900.
  EXPECT_EQ(SearchDateOf("01-01--1", 1, 2025), 2550101);
}

TEST(OfferedDateTest, LastCallDateAsOffered) {
  EXPECT_EQ(OfferedDate("15-03-97", false), "15-03-97");
  EXPECT_EQ(OfferedDate("03-15-97", true), "15-03-97");
  EXPECT_EQ(OfferedDate("12-31", true), "31-12-");
  EXPECT_EQ(OfferedDate("", true), "--");
  EXPECT_EQ(OfferedDate("", false), "");
}

TEST(SearchKindTest, OfferedDateRearrangedOnlyForNewFilesWithVersionOne) {
  EXPECT_TRUE(OffersRearrangedDate(SearchKind::kNewFiles, 1));
  EXPECT_FALSE(OffersRearrangedDate(SearchKind::kNewFiles, 0));
  EXPECT_FALSE(OffersRearrangedDate(SearchKind::kNewFiles, 2));
  EXPECT_FALSE(OffersRearrangedDate(SearchKind::kCombined, 1));
  EXPECT_FALSE(OffersRearrangedDate(SearchKind::kKeyword, 1));
}

TEST(SearchKindTest, KeywordAnswers) {
  struct Case {
    SearchKind kind;
    const char* answer;
    bool accepted;
  };
  const Case cases[] = {
      {SearchKind::kKeyword, "", false},   {SearchKind::kKeyword, "X", true},   {SearchKind::kKeyword, " ", true},
      {SearchKind::kKeyword, "XY", true},  {SearchKind::kCombined, "", false},  {SearchKind::kCombined, "X", false},
      {SearchKind::kCombined, " ", false}, {SearchKind::kCombined, "XY", true}, {SearchKind::kCombined, "  ", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeywordAccepted(c.kind, c.answer), c.accepted) << int(c.kind) << " \"" << c.answer << '"';
  }
}

}  // namespace
}  // namespace kelvane
