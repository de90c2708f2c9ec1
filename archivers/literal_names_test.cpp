/*
 * Checks both archivers' name tests against one table, then the filter that drops the names
 * failing a given test.
 */
#include "archivers/literal_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvane::archivers {
namespace {

// Each row holds both verdicts for one name, so rows where they differ pin a rule to one archiver:
// "[AB]" is refused for arj alone, "@LIST" for unrar alone.
TEST(LiteralNames, WildcardsListFilesAndDirectoriesAreNotPassedOn) {
  struct Case {
    std::string name;
    bool arj, unrar;
  };
  for (const Case& c : std::vector<Case>{
           {"README.TXT", true, true},
           {"DOCS/ORDER.TXT", true, true},
           {"-x", true, true},
           {"*", false, false},
           {"?", false, false},
           {"A?.TXT", false, false},
           {"DOCS\\*.*", false, false},
           {"[AB]", false, true},
           {"x[1]y", false, true},
           {"[A", true, true},
           {"A]", true, true},
           {"][", true, true},
           {"@LIST", true, false},
           {"A@B", true, true},
           {"DOCS/", true, false},
           {"DOCS\\", true, false},
       }) {
    EXPECT_EQ(ArjReadsLiterally(c.name), c.arj) << c.name;
    EXPECT_EQ(UnrarReadsLiterally(c.name), c.unrar) << c.name;
  }
}

// The wildcards stand between and behind the kept names, so the comparison also checks that the
// survivors keep their order.
TEST(LiteralNames, KeepLiteralNamesDropsOnlyTheOthers) {
  std::vector<std::string> names{"A.TXT", "*", "B.TXT", "?"};
  KeepLiteralNames(names, ArjReadsLiterally);
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

}  // namespace
}  // namespace kelvane::archivers
