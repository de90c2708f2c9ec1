/*
 * Encodes a 2x2 frame and takes the result apart again without a PNG reader: the signature first,
 * then each chunk with its CRC, and last the pixel rows that zlib inflates from the image data.
 */
#include "wideview/png_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace wideview {
namespace {

std::uint32_t Be32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at] << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3]);
}

TEST(EncodePng, WritesHeaderRowsAndCheckedChunks) {
  FrameBuffer frame{2, 2, {0xAA5500, 0x000000, 0xFFFFFF, 0x5555FF}};
  const std::vector<std::uint8_t> png = EncodePng(frame);
  // Signature 8, IHDR 12 + 13 = 25, and 12 bytes of length, type and CRC for each of IDAT and
  // IEND; the compressed data must come on top.
  ASSERT_GT(png.size(), 8u + 25 + 12 + 12);
  EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
            (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));

  // Walk the chunks, checking each CRC, and inflate the image data.
  std::size_t at = 8;
  std::vector<std::string> types;
  std::vector<std::uint8_t> idat;
  while (at < png.size()) {
    const std::uint32_t length = Be32(png, at);
    const std::string type(png.begin() + at + 4, png.begin() + at + 8);
    types.push_back(type);
    const uLong crc = crc32(0, png.data() + at + 4, 4 + length);
    EXPECT_EQ(Be32(png, at + 8 + length), crc) << type;
    if (type == "IHDR") {
      EXPECT_EQ(Be32(png, at + 8), 2u);
      EXPECT_EQ(Be32(png, at + 12), 2u);
      EXPECT_EQ(png[at + 16], 8);  // bits per sample
      EXPECT_EQ(png[at + 17], 2);  // RGB
    }
    if (type == "IDAT") idat.assign(png.begin() + at + 8, png.begin() + at + 8 + length);
    // The length counts the data alone, so the 12 framing bytes are added: from 8, IHDR's 13 bytes
    // lead to 33.
    at += 12 + length;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));

  // Two rows, each a filter byte and two pixels of three bytes.
  std::vector<std::uint8_t> raw(2 * (1 + 6));
  uLongf raw_size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &raw_size, idat.data(), idat.size()), Z_OK);
  EXPECT_EQ(raw, (std::vector<std::uint8_t>{0, 0xAA, 0x55, 0x00, 0x00, 0x00, 0x00,  //
                                            0, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF}));
}

}  // namespace
}  // namespace wideview
