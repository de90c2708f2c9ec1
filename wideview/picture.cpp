/*
 * Validates a stored picture and returns a view of its cells without copying them, so the image
 * must outlive the Picture.
 */
#include "wideview/picture.h"

#include "wideview/frame_loop.h"
#include "wideview/text_memory.h"

namespace wideview {

std::optional<Picture> ReadPicture(std::span<const std::uint8_t> image, std::string& error) {
  if (image.size() < kPictureWidthBytes) {
    error = "picture is shorter than its width field";
    return std::nullopt;
  }
  const auto width = static_cast<std::uint16_t>(image[0] | image[1] << 8);
  const std::size_t cell_bytes = std::size_t{width} * kPictureRows * 2;
  // A column takes 25 * 2 = 50 bytes. 32768 / 50 gives 655, and rounding down to even gives 654,
  // the upper limit named in the message.
  if (width <= kScreenColumns || width % 2 != 0 || cell_bytes > kTextMemoryBytes) {
    error = "picture width " + std::to_string(width) + " is not an even number from 82 to " +
            std::to_string(kTextMemoryBytes / (kPictureRows * 2) / 2 * 2);
    return std::nullopt;
  }
  // Checked in both directions: missing cells and trailing bytes are refused alike.
  if (image.size() != kPictureWidthBytes + cell_bytes) {
    error = "picture of width " + std::to_string(width) + " needs " + std::to_string(kPictureWidthBytes + cell_bytes) +
            " bytes, has " + std::to_string(image.size());
    return std::nullopt;
  }
  return Picture{width, image.subspan(kPictureWidthBytes)};
}

}  // namespace wideview
