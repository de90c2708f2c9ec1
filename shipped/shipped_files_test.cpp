// Checks of the texts the door directory ships: the language file stays
// within what the door's language store holds, the callers' help screen
// within what its listing window shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/byte_encoding.h"
#include "testsupport/host_files.h"

namespace kelvane {
namespace {

namespace fs = std::filesystem;

const fs::path kShippedDir = fs::path(KELVANE_SOURCE_DIR) / "shipped";

std::vector<std::string> Lines(const fs::path& file) {
  const testsupport::Bytes bytes = testsupport::ReadHostFile(file);
  std::vector<std::string> lines;
  std::string line;
  for (const std::uint8_t b : bytes) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(b);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

TEST(ShippedLanguageFile, FitsTheDoorsLanguageStore) {
  std::vector<std::string> texts;
  for (const std::string& line : Lines(kShippedDir / "KELVANE.TXT")) {
    if (!line.empty() && line[0] == ';') continue;
    EXPECT_FALSE(line.empty()) << "an empty line after text " << texts.size() << " would count as a text or not";
    texts.push_back(line);
  }
  // Texts 1 to 15 are the fixed messages, 16 and up the idle tips: a dozen of them.
  EXPECT_GE(texts.size(), 15u + 12u);
  EXPECT_LE(texts.size(), 50u) << "texts after the 50th are never read";
  std::size_t total = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_LE(texts[i].size(), 70u) << "text " << i + 1 << " is cut: " << texts[i];
    EXPECT_NE(texts[i].back(), ' ') << "text " << i + 1 << " ends in a blank";
    total += texts[i].size();
  }
  EXPECT_LE(total, 950u) << "the texts overflow the 950-byte store";
}

TEST(ShippedHelpFile, FitsTheListingWindow) {
  const std::vector<std::string> lines = Lines(kShippedDir / "KELVANE.NFO");
  ASSERT_FALSE(lines.empty());
  int page_lines = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_LE(line.size(), 255u) << "line " << i + 1;
    std::size_t shown = 0;
    int toggles = 0;
    for (std::size_t c = 0; c < line.size(); ++c) {
      const auto byte = static_cast<unsigned char>(line[c]);
      if (byte == 1) {
        EXPECT_EQ(c, 0u) << "line " << i + 1 << ": a page break belongs at the start of a line";
        EXPECT_GT(page_lines, 0) << "line " << i + 1 << ": an empty page";
        page_lines = 0;
      } else if (line[c] == '~' && c + 1 < line.size() && line[c + 1] == '~') {
        ++shown;
        ++c;
      } else if (line[c] == '~') {
        ++toggles;
      } else {
        EXPECT_GE(byte, 32) << "line " << i + 1 << " holds control byte " << int{byte};
        ++shown;
      }
    }
    // Written from column 3; nothing is shown from column 78 on.
    EXPECT_LE(shown, 75u) << "line " << i + 1 << " is cut: " << line;
    EXPECT_EQ(toggles % 2, 0) << "line " << i + 1 << " leaves its highlight open";
    ++page_lines;
    // 19 rows in the default window: a page of 19 lines would pause by
    // itself and again at the page break, showing an empty window.
    EXPECT_LE(page_lines, 18) << "line " << i + 1 << " overflows its page";
  }
}

}  // namespace
}  // namespace kelvane
