/*
 * Encodes a frame as PNG bytes in memory, then puts those bytes on disk. EncodePng lays the pixels
 * out as rows, compresses them and hands header, image data and end mark to PutChunk, which frames
 * and checksums each one. WritePng fills a temporary file beside the target and renames it only
 * after a successful write, so a failed write leaves the file at `path` as it was.
 */
#include "wideview/png_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace wideview {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kColourTypeRgb = 2;
constexpr std::uint8_t kFilterNone = 0;

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  // The CRC leaves out the length field, so the start of the type is remembered here.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + type_at, static_cast<uInt>(4 + data.size()));
  PutBe32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const FrameBuffer& frame) {
  std::vector<std::uint8_t> raw;
  // Each row is one filter byte plus three bytes per pixel: a 2x2 frame takes 2 * (1 + 6) = 14
  // bytes.
  raw.reserve(static_cast<std::size_t>(frame.height) * (1 + 3 * frame.width));
  for (int y = 0; y < frame.height; ++y) {
    raw.push_back(kFilterNone);
    for (int x = 0; x < frame.width; ++x) {
      const std::uint32_t p = frame.At(x, y);
      // Red is in bits 16 to 23, so 0xAA5500 becomes AA 55 00; the top byte is dropped.
      raw.insert(raw.end(),
                 {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)});
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  // compress2 replaced the worst-case size in packed_size with the real one, and the spare bytes
  // must not reach the chunk.
  packed.resize(packed_size);

  std::vector<std::uint8_t> header;
  PutBe32(header, static_cast<std::uint32_t>(frame.width));
  PutBe32(header, static_cast<std::uint32_t>(frame.height));
  header.insert(header.end(), {kBitDepth, kColourTypeRgb, 0, 0, 0});  // deflate, adaptive filters, no interlace

  std::vector<std::uint8_t> png(std::begin(kSignature), std::end(kSignature));
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

bool WritePng(const FrameBuffer& frame, const std::string& path, std::string& error) {
  const std::vector<std::uint8_t> png = EncodePng(frame);
  const std::string temporary = path + ".tmp";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Flushing brings buffered write errors out here; a failed open also ends up in this branch.
    if (!out.flush()) {
      error = "cannot write " + temporary + ": " + std::strerror(errno);
      return false;
    }
  }
  std::error_code renamed;
  std::filesystem::rename(temporary, path, renamed);
  if (renamed) {
    error = "cannot write " + path + ": " + renamed.message();
    return false;
  }
  return true;
}

}  // namespace wideview
