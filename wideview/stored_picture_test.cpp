#include "wideview/stored_picture.h"

#include <gtest/gtest.h>

#include <string>

#include "wideview/picture.h"

namespace wideview {
namespace {

// The text of one picture row, bytes as they are.
std::string RowText(const Picture& picture, int row) {
  std::string text;
  for (int column = 0; column < picture.PictureWidth; ++column) {
    text += static_cast<char>(picture.cells[(static_cast<std::size_t>(row) * picture.PictureWidth + column) * 2]);
  }
  return text;
}

TEST(StoredPicture, IsAWideReleaseScreenThatFitsTextMemory) {
  std::string error;
  const std::optional<Picture> picture = ReadPicture(StoredPicture(), error);
  ASSERT_TRUE(picture) << error;
  EXPECT_EQ(picture->PictureWidth, 400);

  // A frame round the whole picture, with the corners at its four ends.
  EXPECT_EQ(RowText(*picture, 0)[0], '\xC9');
  EXPECT_EQ(RowText(*picture, 0)[399], '\xBB');
  EXPECT_EQ(RowText(*picture, 24)[0], '\xC8');
  EXPECT_EQ(RowText(*picture, 24)[399], '\xBC');
  EXPECT_NE(RowText(*picture, 0).find("WIDEVIEW 1.0"), std::string::npos);
  bool mentions_esc = false;
  for (int row = 0; row < kPictureRows; ++row)
    mentions_esc |= RowText(*picture, row).find(" Esc ") != std::string::npos;
  EXPECT_TRUE(mentions_esc);
}

}  // namespace
}  // namespace wideview
