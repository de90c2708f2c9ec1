// The shared corpus of real-world archives (GoogleTest only).
//
// The corpus is third-party test data kept beside the repository, not in
// it: KELVANE_SHARED_DIR/fixtures/archives, by default ../shared beside the
// source tree (its README there says where each file comes from). A clone
// on its own has no corpus; the tests that read it then skip, saying what
// is missing and where it was looked for, instead of failing.
//
// A test that reads the corpus starts with
// KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES(); a fixture class may do it in SetUp.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// The corpus's directory. KELVANE_SHARED_DIR is set for every test binary
// (cmake/KelvaneModule.cmake).
inline std::filesystem::path SharedArchivesDir() {
  return (std::filesystem::path(KELVANE_SHARED_DIR) / "fixtures" / "archives").lexically_normal();
}

// A file of the corpus, e.g. "rar/testfile.rar3.rar".
inline std::filesystem::path SharedArchive(std::string_view relative) {
  return SharedArchivesDir() / relative;
}

inline bool SharedArchivesPresent() {
  return std::filesystem::is_directory(SharedArchivesDir());
}

// Why a test that needs the corpus skips.
inline std::string SharedArchivesMissing() {
  return "the shared real-world archive corpus is not there: expected in " + SharedArchivesDir().string() +
         " (shared/ beside the repository; see docs/DEVELOPING.md)";
}

}  // namespace testsupport

// Skips the test when the corpus is absent. A file missing from a corpus
// that is there is the test's own failure.
#define KELVANE_SKIP_WITHOUT_SHARED_ARCHIVES()                                                           \
  do {                                                                                                   \
    if (!::testsupport::SharedArchivesPresent()) GTEST_SKIP() << ::testsupport::SharedArchivesMissing(); \
  } while (false)
