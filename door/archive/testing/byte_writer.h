// Little-endian numbers appended to archive bytes built by hand.
#pragma once

#include <cstdint>
#include <string>

namespace kelvane::archive_testing {

inline void PutLe16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

inline void PutLe32(std::string& out, std::uint32_t value) {
  PutLe16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  PutLe16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace kelvane::archive_testing
