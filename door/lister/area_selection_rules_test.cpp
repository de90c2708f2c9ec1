/*
 * Checks the age calculation and the group and area rules with tables of cases, each row naming
 * its input and the expected answer. Group and Area encode a description into record bytes, so
 * ListsGroup and ListsArea read their fields as they would from a file, but no file is opened. The
 * last test joins both halves by feeding CallerAge into ListsArea.
 */
#include "door/lister/area_selection_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/little_endian.h"
#include "testsupport/filebase_writer.h"

namespace kelvane {
namespace {

TEST(CallerAgeTest, TwoDigitYearsInBothCenturies) {
  struct Case {
    const char* birth_date;
    std::int32_t current_year;
    std::int32_t age;
  };
  // Rows that turn on the century: 00 in 1999 would be 2000, which is later, so it is 1900 and the
  // age 99. 26 in 2025 is 1926 for the same reason, again 99. 80 in 2030 is 1980, so 50. The day
  // and month never change the result.
  const std::vector<Case> cases = {
      // The last century, as the BBS's own years were written.
      {"07-04-80", 1996, 16},
      {"07-04-80", 1998, 18},
      {"01-01-00", 1999, 99},
      {"31-12-99", 1999, 0},
      // This century: a year not later than the current one is 20yy.
      {"01-06-15", 2025, 10},
      {"01-06-07", 2025, 18},
      {"01-06-25", 2025, 0},
      {"01-06-00", 2025, 25},
      {"01-06-00", 2000, 0},
      // A year later than the current one in 20yy is 19yy.
      {"01-06-26", 2025, 99},
      {"07-04-70", 2025, 55},
      {"07-04-80", 2030, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CallerAge(c.birth_date, c.current_year), c.age) << c.birth_date << " in " << c.current_year;
  }
}

TEST(CallerAgeTest, AYearThatIsNoNumberCountsAsZero) {
  struct Case {
    std::string birth_date;
    std::int32_t age_in_2025;
  };
  // A year that counts as 0 is read as 2000, hence 25 in 2025 for the rejected texts.
  const std::vector<Case> cases = {
      {"", 25},            // no birth date at all
      {"07-04-", 25},      // cut before the year
      {"07-04-8", 17},     // one digit left: the year 2008
      {"07-04-xy", 25},    // letters
      {"07-04-8x", 25},    // half a number
      {"07-04- 9", 16},    // a leading blank is allowed: 2009
      {"07-04--5", 25},    // a sign makes no year
      {"07-04-1980", 6},   // only characters 7 and 8 count: "19" is 2019
      {"1980-04-07", 25},  // another layout: "4-" is no number
  };
  for (const Case& c : cases) EXPECT_EQ(CallerAge(c.birth_date, 2025), c.age_in_2025) << "\"" << c.birth_date << "\"";
}

// The copy takes the whole encoded record, so its length must not exceed that of record.bytes. The
// position passed to the encoder does not matter to ListsGroup, which looks at security and name.
GroupRecord Group(std::string_view name, std::uint16_t security) {
  testsupport::GroupSpec description;
  description.name = std::string(name);
  description.security = security;
  const testsupport::Bytes bytes = testsupport::EncodeGroupRecord(description, 1);
  GroupRecord record;
  std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
  return record;
}

// An empty alt_groups list leaves the three slots at 0. A FileGroup of 0 would match such a slot,
// so the cases use callers in group 1 or 3.
AreaRecord Area(std::uint16_t group, std::array<std::uint16_t, 3> alt_groups, std::uint16_t security,
                std::uint8_t minimum_age) {
  testsupport::AreaSpec description;
  description.name = "Area";
  description.group = group;
  description.alt_groups = alt_groups;
  description.list_security = security;
  description.minimum_age = minimum_age;
  const testsupport::Bytes bytes = testsupport::EncodeAreaRecord(description, 1);
  AreaRecord record;
  std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
  return record;
}

TEST(ListingRulesTest, Groups) {
  struct Case {
    const char* name;
    std::uint16_t group_security;
    std::uint16_t caller_security;
    bool listed;
  };
  // The short names are tried with the highest security, 65535, to show that no level makes up for
  // a name under three characters. The last two rows check the top of the 16-bit range, where one
  // point less is refused.
  const std::vector<Case> cases = {
      {"ABC", 0, 0, true},           {"AB", 0, 65535, false},        {"A", 0, 65535, false},
      {"", 0, 65535, false},         {"Games", 100, 100, true},      {"Games", 101, 100, false},
      {"Games", 65535, 65535, true}, {"Games", 65535, 65534, false},
  };
  for (const Case& c : cases) {
    ListingRules rules;
    rules.SecurityLevel = c.caller_security;
    EXPECT_EQ(ListsGroup(Group(c.name, c.group_security), rules), c.listed)
        << "\"" << c.name << "\" " << c.group_security << " for " << c.caller_security;
  }
}

TEST(ListingRulesTest, Areas) {
  struct Case {
    const char* what;
    AreaRecord area;
    ListingRules rules;
    bool listed;
  };
  // The rules are given as security, age and group. A refused row fails one rule and passes the
  // other two, so a wrong answer points to the comparison at fault.
  const std::vector<Case> cases = {
      {"own group", Area(3, {}, 0, 0), {0, 0, 3}, true},
      {"another group", Area(5, {}, 0, 0), {0, 0, 3}, false},
      {"first alternative group", Area(5, {3, 0, 0}, 0, 0), {0, 0, 3}, true},
      {"second alternative group", Area(5, {0, 3, 0}, 0, 0), {0, 0, 3}, true},
      {"third alternative group", Area(5, {7, 8, 3}, 0, 0), {0, 0, 3}, true},
      {"equal security", Area(1, {}, 100, 0), {100, 30, 1}, true},
      {"security one short", Area(1, {}, 100, 0), {99, 30, 1}, false},
      {"exactly the minimum age", Area(1, {}, 0, 18), {0, 18, 1}, true},
      {"a year too young", Area(1, {}, 0, 18), {0, 17, 1}, false},
      {"a negative age passes no minimum", Area(1, {}, 0, 0), {0, -5, 1}, false},
      {"security passes, age fails", Area(1, {}, 10, 21), {100, 20, 1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ListsArea(c.area, c.rules), c.listed) << c.what;
}

TEST(ListingRulesTest, TheAgeTestAcrossYears) {
  // An area for 18 and older, a caller born in 1980 and one born in 2010.
  const AreaRecord adults = Area(1, {}, 0, 18);
  // Security 0 and group 1 match the area, so the age alone decides. The 1980 caller is 16 in 1996
  // and 18 in 1998; the 2010 caller is 15 in 2025 and 18 in 2028.
  const auto listed = [&](const char* birth_date, std::int32_t year) {
    return ListsArea(adults, ListingRules{0, CallerAge(birth_date, year), 1});
  };
  EXPECT_FALSE(listed("07-04-80", 1996));
  EXPECT_TRUE(listed("07-04-80", 1998));
  EXPECT_TRUE(listed("07-04-80", 2025));
  EXPECT_FALSE(listed("07-04-10", 2025)) << "a child of this century is not 115 years old";
  EXPECT_TRUE(listed("07-04-10", 2028));
}

}  // namespace
}  // namespace kelvane
