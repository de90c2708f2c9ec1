/*
 * Decides whether a name handed to an archiver would bring out one entry alone.
 * ArchiverPicksOneEntry runs over the archive's stored names and counts those ArchiverTakesFor
 * accepts; that function looks up the kind's rule, makes the separators alike and compares whole
 * names first, then the bare file name where the rule allows it.
 */
#include "door/archive/viewer/archiver_matching.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/cp437.h"
#include "door/archive/archive_listing.h"
#include "platform/dos_path.h"

namespace kelvane {
namespace {

// How an archiver compares the name it is given with a stored name.
struct NameRule {
  ExtractorKind kind = ExtractorKind::kNone;
  bool ignores_case = false;             // a to z without regard to case
  bool reads_cp437 = false;              // bytes from 80h up also as CP437 characters
  bool bare_name_any_directory = false;  // a name without a directory matches that file name anywhere
};

constexpr std::array<NameRule, 4> kNameRules = {{
    {ExtractorKind::kZip, false, false, false},
    {ExtractorKind::kArj, false, false, true},
    {ExtractorKind::kRar, true, true, true},
    {ExtractorKind::kSevenZip, false, false, false},
}};

std::string WithSlashes(std::string_view name) {
  std::string slashed(name);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  return slashed;
}

// Knows only "/", so names go through WithSlashes first. The result points into the caller's
// string; a name ending in "/" gives an empty part.
std::string_view FilePart(std::string_view slashed) {
  const std::size_t slash = slashed.rfind('/');
  return slash == std::string_view::npos ? slashed : slashed.substr(slash + 1);
}

bool SameUnderRule(const NameRule& rule, std::string_view a, std::string_view b) {
  const auto same = [&rule](std::string_view x, std::string_view y) {
    return rule.ignores_case ? platform::SameNameIgnoringCase(x, y) : x == y;
  };
  if (same(a, b)) return true;
  if (!rule.reads_cp437) return false;
  const std::string a437 = Cp437StreamToUtf8(a);
  const std::string b437 = Cp437StreamToUtf8(b);
  // Either side may be the one already in UTF-8, so each is tried converted. "CAF\x90.TXT"
  // converts to "CAF\xC3\x89.TXT" and so equals a name stored in that form.
  return same(a437, b) || same(a, b437) || same(a437, b437);
}

}  // namespace

bool ArchiverTakesFor(ExtractorKind kind, std::string_view chosen, std::string_view other) {
  const auto rule = std::find_if(kNameRules.begin(), kNameRules.end(),
                                 [kind](const NameRule& candidate) { return candidate.kind == kind; });
  const std::string wanted = WithSlashes(chosen);
  const std::string stored = WithSlashes(other);
  if (rule == kNameRules.end()) return wanted == stored;
  if (SameUnderRule(*rule, wanted, stored)) return true;
  // Only the chosen name has to be bare, so the order of the arguments matters: for ARJ "DUP.TXT"
  // takes "SUB/DUP.TXT", but "SUB/DUP.TXT" does not take "DUP.TXT".
  const bool bare = wanted.find('/') == std::string::npos;
  return bare && rule->bare_name_any_directory && SameUnderRule(*rule, wanted, FilePart(stored));
}

bool ArchiverPicksOneEntry(const ArchiveRegistry& registry, const platform::DriveMap& drives,
                           std::string_view archive_path, std::string_view chosen, ExtractorKind kind) {
  int taken = 0;
  const bool read = VisitStoredNames(registry, drives, archive_path, [&](std::string_view name) {
    if (ArchiverTakesFor(kind, chosen, name)) ++taken;
    // A second match settles the answer, so no further names are needed.
    return taken < 2;
  });
  return read && taken == 1;
}

}  // namespace kelvane
