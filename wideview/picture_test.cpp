/*
 * Feeds ReadPicture hand-made images, one valid and the others each with a single fault, and
 * checks the limits of the width.
 */
#include "wideview/picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace wideview {
namespace {

// The cell size is given apart from the width, so a test can make the two disagree.
std::vector<std::uint8_t> Image(std::uint16_t width, std::size_t cell_bytes) {
  std::vector<std::uint8_t> image(2 + cell_bytes, 0x41);
  image[0] = static_cast<std::uint8_t>(width & 0xFF);
  image[1] = static_cast<std::uint8_t>(width >> 8);
  return image;
}

TEST(ReadPicture, TakesTheWidthThenTheCells) {
  const std::vector<std::uint8_t> image = Image(400, 400 * 25 * 2);
  std::string error;
  const std::optional<Picture> picture = ReadPicture(image, error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->PictureWidth, 400);
  EXPECT_EQ(picture->cells.size(), 20000u);
  // The cells must point into the image itself, not to a copy.
  EXPECT_EQ(picture->cells.data(), image.data() + 2);
}

TEST(ReadPicture, RefusesWhatCannotBeShown) {
  struct Case {
    std::uint16_t width;
    long size_change;
    const char* why;
  };
  for (const Case& c :
       {Case{80, 0, "no wider than the screen"}, Case{401, 0, "odd width"}, Case{656, 0, "more than 32 KB of cells"},
        Case{400, -1, "cut short"}, Case{400, 2, "bytes after the last cell"}}) {
    // The size follows the width except for size_change, so the first three cases fail on width
    // alone. For 656 that is 32800 bytes, just over 32768.
    const std::vector<std::uint8_t> image = Image(c.width, std::size_t{c.width} * 50 + c.size_change);
    std::string error;
    EXPECT_FALSE(ReadPicture(image, error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
  std::string error;
  // 654 * 50 = 32700 bytes still fit.
  EXPECT_TRUE(ReadPicture(Image(654, 654 * 50), error)) << "the widest that fits";
  EXPECT_FALSE(ReadPicture(std::vector<std::uint8_t>{0x90}, error));
}

}  // namespace
}  // namespace wideview
