// The picture built into the program, in the stored layout (`PictureWidth`,
// then the cells). It is compiled from stored_picture.txt at build time.
#pragma once

#include <cstdint>
#include <span>

namespace wideview {

std::span<const std::uint8_t> StoredPicture();

}  // namespace wideview
