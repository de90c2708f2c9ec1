/*
 * Turns a console font file into the 256 glyphs the display holds, in stages that rely on the
 * checks before them. LoadConsoleFont unpacks the file into memory and hands the bytes to
 * DecodePsfFont, which has the header read into a FontLayout and then checks glyph size, count and
 * extent before touching a glyph. Without a table the first 256 glyphs are copied straight across.
 * With one, the table reader fills a CharacterMap, and GlyphFor consults it for each byte.
 * Failures travel back as an empty optional with the reason in the error string.
 */
#include "wideview/psf_font.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "wideview/cp437.h"

namespace wideview {
namespace {

constexpr std::size_t kGlyphWidth = 8;
constexpr std::size_t kGlyphHeight = 16;
// Far beyond any console font; a bigger file is not one.
constexpr std::size_t kMaxFontFileBytes = 4 * 1024 * 1024;

// PSF1: a 4-byte header, the glyphs, then for each glyph 16-bit characters
// ending with FFFFh, where FFFEh starts sequences of combining characters.
constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr std::size_t kPsf1HeaderBytes = 4;
constexpr std::size_t kPsf1ModeOffset = 2;
constexpr std::size_t kPsf1CharSizeOffset = 3;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeHasSequences = 0x04;

// PSF2: a header of 32-bit fields, the glyphs at the header's size, then for
// each glyph UTF-8 characters ending with FFh, where FEh starts sequences.
constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::size_t kPsf2HeaderBytes = 32;
constexpr std::size_t kPsf2HeaderSizeOffset = 8;
constexpr std::size_t kPsf2FlagsOffset = 12;
constexpr std::size_t kPsf2LengthOffset = 16;
constexpr std::size_t kPsf2CharSizeOffset = 20;
constexpr std::size_t kPsf2HeightOffset = 24;
constexpr std::size_t kPsf2WidthOffset = 28;
constexpr std::uint32_t kPsf2HasTable = 0x01;

// This and Le32 check no bounds, so callers test the size first: ReadHeader against the full
// header, ReadPsf1Table before every entry.
std::uint16_t Le16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | d[at + 1] << 8);
}
std::uint32_t Le32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint32_t>(d[at]) | static_cast<std::uint32_t>(d[at + 1]) << 8 |
         static_cast<std::uint32_t>(d[at + 2]) << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Where a font's parts lie once its header was read.
struct FontLayout {
  std::size_t glyph_offset = 0;
  std::size_t glyph_count = 0;
  std::size_t glyph_bytes = 0;  // bytes per glyph
  std::size_t width = 0;
  std::size_t height = 0;
  bool has_table = false;
};

// The characters the display needs a glyph for: those of the 256 code page
// 437 bytes (byte 0 shows as a blank), and the replacement character and
// "?" that stand in for one the font lacks; in order, without repeats.
const std::vector<char32_t>& NeededCharacters() {
  static const std::vector<char32_t> needed = [] {
    std::vector<char32_t> characters = {U'\uFFFD', U'?'};
    for (int byte = 0; byte < 256; ++byte) {
      characters.push_back(byte == 0 ? U' ' : Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    }
    // Sorting puts equal characters side by side, which std::unique needs to drop repeats, and
    // SlotOf's binary search relies on the same order. Repeats do occur: the blank is pushed for
    // byte 0 and again for 20h, and '?' for itself and 3Fh.
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    return characters;
  }();
  return needed;
}

// The first glyph a font's table lists for each needed character; every
// other character of the table is passed over.
class CharacterMap {
 public:
  CharacterMap() : glyphs_(NeededCharacters().size()) {}

  // A glyph the table lists for `ch`; only the first one for a character counts.
  void Add(char32_t ch, std::size_t glyph) {
    // The slot is tested for being empty, not for its number, so glyph 0 counts as a listing and
    // keeps its place against later ones.
    if (const std::optional<std::size_t> slot = SlotOf(ch); slot && !glyphs_[*slot]) glyphs_[*slot] = glyph;
  }
  std::optional<std::size_t> GlyphOf(char32_t ch) const {
    const std::optional<std::size_t> slot = SlotOf(ch);
    return slot ? glyphs_[*slot] : std::nullopt;
  }

 private:
  static std::optional<std::size_t> SlotOf(char32_t ch) {
    const std::vector<char32_t>& needed = NeededCharacters();
    const auto at = std::lower_bound(needed.begin(), needed.end(), ch);
    if (at == needed.end() || *at != ch) return std::nullopt;
    return static_cast<std::size_t>(at - needed.begin());
  }

  std::vector<std::optional<std::size_t>> glyphs_;
};

// Reads the PSF1 table: one entry list per glyph, as many lists as glyphs.
bool ReadPsf1Table(std::span<const std::uint8_t> table, std::size_t glyph_count, CharacterMap& map) {
  std::size_t at = 0;
  for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      // Every list, the last one too, must reach its FFFFh, so a table that stops early fails here
      // before Le16 reads past its end.
      if (at + 2 > table.size()) return false;
      const std::uint16_t entry = Le16(table, at);
      at += 2;
      if (entry == 0xFFFF) break;
      if (entry == 0xFFFE) in_sequence = true;
      // The marker sets the flag just before this test, so neither it nor the rest of the list is
      // added. With the entries 0042h, FFFEh, 0041h, 0301h only 0042h counts; the next glyph
      // starts with the flag clear.
      if (!in_sequence) map.Add(entry, glyph);
    }
  }
  return true;
}

bool ReadPsf2Table(std::span<const std::uint8_t> table, std::size_t glyph_count, CharacterMap& map) {
  const std::string_view text(reinterpret_cast<const char*>(table.data()), table.size());
  std::size_t at = 0;
  for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (at >= table.size()) return false;
      // FFh and FEh never occur in UTF-8, so they can be told apart from characters, but must be
      // taken out before DecodeUtf8 sees them.
      if (table[at] == 0xFF) {
        ++at;
        break;
      }
      if (table[at] == 0xFE) {
        in_sequence = true;
        ++at;
        continue;
      }
      char32_t ch = 0;
      // Characters inside a sequence are decoded as well, since that is how the position moves on
      // to the closing FFh; a malformed one there fails the whole table.
      if (!DecodeUtf8(text, at, ch)) return false;
      if (!in_sequence) map.Add(ch, glyph);
    }
  }
  return true;
}

// Recognises the format by its first bytes and copies the header's values; apart from the PSF2
// header size they are left for DecodePsfFont to check. Each length test comes first so that the
// bytes compared and read exist.
bool ReadHeader(std::span<const std::uint8_t> data, FontLayout& layout, int& version, std::string& error) {
  if (data.size() >= kPsf1HeaderBytes && data[0] == kPsf1Magic[0] && data[1] == kPsf1Magic[1]) {
    const std::uint8_t mode = data[kPsf1ModeOffset];
    version = 1;
    layout.glyph_offset = kPsf1HeaderBytes;
    layout.glyph_count = (mode & kPsf1Mode512) ? 512 : 256;
    // PSF1 glyphs are one byte wide, so this one header byte gives both the bytes per glyph and
    // the height.
    layout.glyph_bytes = data[kPsf1CharSizeOffset];
    layout.width = 8;
    layout.height = data[kPsf1CharSizeOffset];
    layout.has_table = (mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences)) != 0;
    return true;
  }
  if (data.size() >= kPsf2HeaderBytes && std::memcmp(data.data(), kPsf2Magic, sizeof kPsf2Magic) == 0) {
    version = 2;
    layout.glyph_offset = Le32(data, kPsf2HeaderSizeOffset);
    layout.glyph_count = Le32(data, kPsf2LengthOffset);
    layout.glyph_bytes = Le32(data, kPsf2CharSizeOffset);
    layout.height = Le32(data, kPsf2HeightOffset);
    layout.width = Le32(data, kPsf2WidthOffset);
    layout.has_table = (Le32(data, kPsf2FlagsOffset) & kPsf2HasTable) != 0;
    if (layout.glyph_offset < kPsf2HeaderBytes) {
      error = "PSF2 header size is too small";
      return false;
    }
    return true;
  }
  error = "not a PSF1 or PSF2 console font";
  return false;
}

// The glyph that shows code page 437 byte `byte`.
std::optional<std::size_t> GlyphFor(std::uint8_t byte, const CharacterMap& map) {
  const char32_t wanted = byte == 0 ? U' ' : Cp437ToUnicode(byte);
  for (char32_t ch : {wanted, U'\uFFFD', U'?'}) {
    if (const std::optional<std::size_t> glyph = map.GlyphOf(ch)) return glyph;
  }
  return std::nullopt;
}

}  // namespace

std::string ConsoleFontPath(const char* variable_value) {
  if (variable_value != nullptr && *variable_value != '\0') return variable_value;
  return kDefaultFontPath;
}

std::optional<GlyphTable> DecodePsfFont(std::span<const std::uint8_t> data, std::string& error) {
  FontLayout layout;
  int version = 0;
  if (!ReadHeader(data, layout, version, error)) return std::nullopt;

  if (layout.width != kGlyphWidth || layout.height != kGlyphHeight) {
    error = "glyphs are " + std::to_string(layout.width) + "x" + std::to_string(layout.height) +
            ", the display needs " + std::to_string(kGlyphWidth) + "x" + std::to_string(kGlyphHeight);
    return std::nullopt;
  }
  // The count limit also keeps the product below small: 65536 glyphs of 16 bytes are 1048576
  // bytes.
  if (layout.glyph_bytes != kGlyphHeight || layout.glyph_count == 0 || layout.glyph_count > 0x10000) {
    error = "glyph size or count does not fit 8x16 glyphs";
    return std::nullopt;
  }
  const std::size_t glyphs_end = layout.glyph_offset + layout.glyph_count * layout.glyph_bytes;
  // The offset is tested on its own because where size_t has 32 bits the sum could wrap to a small
  // number and pass the second test. A PSF1 font of 256 glyphs needs 4 + 256 × 16 = 4100 bytes.
  if (layout.glyph_offset > data.size() || glyphs_end > data.size()) {
    error = "font ends inside its glyphs";
    return std::nullopt;
  }
  const std::span<const std::uint8_t> glyph_data = data.subspan(layout.glyph_offset, glyphs_end - layout.glyph_offset);

  // Zeroed at the start, so rows beyond the 16 copied, and bytes that find no glyph, are blank.
  GlyphTable glyphs{};
  const auto copy_glyph = [&](int byte, std::size_t index) {
    std::memcpy(glyphs[byte].data(), glyph_data.data() + index * layout.glyph_bytes, kGlyphHeight);
  };
  if (!layout.has_table) {
    if (layout.glyph_count < 256) {
      error = "font has neither 256 glyphs nor a Unicode table";
      return std::nullopt;
    }
    for (int byte = 0; byte < 256; ++byte) copy_glyph(byte, static_cast<std::size_t>(byte));
    return glyphs;
  }

  CharacterMap map;
  const std::span<const std::uint8_t> table = data.subspan(glyphs_end);
  const bool read =
      version == 1 ? ReadPsf1Table(table, layout.glyph_count, map) : ReadPsf2Table(table, layout.glyph_count, map);
  if (!read) {
    error = "font's Unicode table is cut short or damaged";
    return std::nullopt;
  }
  for (int byte = 0; byte < 256; ++byte) {
    const std::optional<std::size_t> index = GlyphFor(static_cast<std::uint8_t>(byte), map);
    if (index) copy_glyph(byte, *index);  // else it stays blank
  }
  return glyphs;
}

std::optional<GlyphTable> LoadConsoleFont(const std::string& path, std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open the console font " + path + ": " + std::strerror(errno ? errno : ENOMEM);
    return std::nullopt;
  }
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[16384];
  for (;;) {
    const int got = gzread(file, buffer, sizeof buffer);
    if (got < 0) {
      int code = 0;
      // The text from gzerror belongs to the open file, so it is copied into the error string
      // before gzclose.
      error = "cannot read the console font " + path + ": " + gzerror(file, &code);
      gzclose(file);
      return std::nullopt;
    }
    if (got == 0) break;
    data.insert(data.end(), buffer, buffer + got);
    // Counted after unpacking, since a small packed file can grow far larger; the excess held is
    // at most one buffer of 16384 bytes.
    if (data.size() > kMaxFontFileBytes) {
      gzclose(file);
      error = "console font " + path + " is too big to be one";
      return std::nullopt;
    }
  }
  gzclose(file);

  std::optional<GlyphTable> glyphs = DecodePsfFont(data, error);
  if (!glyphs) error = "console font " + path + ": " + error;
  return glyphs;
}

}  // namespace wideview
