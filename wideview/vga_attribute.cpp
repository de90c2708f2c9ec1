/*
 * Sorts the bytes written to the attribute port into index and data, and turns the panning
 * register into a pixel shift.
 */
#include "wideview/vga_attribute.h"

namespace wideview {

void VgaAttributeController::Write(std::uint8_t value) {
  if (!expect_data_) {
    index_ = value & 0x3F;
  } else {
    const std::uint8_t target = index_ & 0x1F;
    // Indexes 15h to 1Fh have no register: the byte is dropped but still uses up the data turn.
    if (target < kRegisterCount) registers_[target] = value;
  }
  expect_data_ = !expect_data_;
}

std::uint8_t VgaAttributeController::PanningShift(std::uint8_t dots_per_character) const {
  const std::uint8_t value = registers_[kHorizontalPanning] & 0x0F;
  if (dots_per_character == 8) return value & 0x07;
  return value < 8 ? static_cast<std::uint8_t>(value + 1) : 0;
}

}  // namespace wideview
