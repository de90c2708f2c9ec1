/*
 * Compiles the text source in two passes: lines are first gathered into panels of cells, then the
 * panels are woven together row by row into one image. CompilePictureSource keeps what crosses
 * lines, the rows still due and the colour in force, and hands each panel row to CompileRow. The
 * first error ends the compile without an image. The result must also pass ReadPicture, so the
 * build refuses whatever that check refuses.
 */
#include "wideview/picture_source.h"

#include <cctype>

#include "wideview/cp437.h"
#include "wideview/picture.h"

namespace wideview {
namespace {

constexpr std::string_view kPanelDirective = "@panel";
constexpr std::uint8_t kPanelStartAttribute = 0x07;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attribute = kPanelStartAttribute;
};
using Row = std::vector<Cell>;

// The name is optional but needs a space before it, so "@panels" is an ordinary comment line.
bool IsPanelLine(std::string_view line) {
  return line.substr(0, kPanelDirective.size()) == kPanelDirective &&
         (line.size() == kPanelDirective.size() || line[kPanelDirective.size()] == ' ');
}

std::string Hex(char32_t ch) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  for (int shift = 12; shift >= 0; shift -= 4) s += digits[(ch >> shift) & 0xF];
  if (ch > 0xFFFF) s = digits[(ch >> 16) & 0xF] + s;
  return "U+" + s;
}

// Turns one source row into cells; `attribute` carries the colour in force.
bool CompileRow(std::string_view line, std::uint8_t& attribute, Row& row, std::string& error) {
  row.clear();
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == '|') {
      if (at + 1 < line.size() && line[at + 1] == '|') {
        row.push_back({'|', attribute});
        at += 2;
        continue;
      }
      // The length test comes first, so a code cut off by the end of the line is reported before
      // its digits are read.
      if (at + 3 > line.size() || !std::isdigit(static_cast<unsigned char>(line[at + 1])) ||
          !std::isdigit(static_cast<unsigned char>(line[at + 2]))) {
        error = "\"|\" must be followed by two digits or another \"|\"";
        return false;
      }
      const int code = (line[at + 1] - '0') * 10 + (line[at + 2] - '0');
      // Each code replaces one half of the attribute and keeps the other. From 07h, |14 gives 0Eh
      // and |17 then gives 1Eh, as 17 - 16 = 1 goes into the high four bits.
      if (code < 16) {
        attribute = static_cast<std::uint8_t>((attribute & 0xF0) | code);
      } else if (code < 32) {
        attribute = static_cast<std::uint8_t>((attribute & 0x0F) | (code - 16) << 4);
      } else {
        error = "colour code |" + std::to_string(code) + " is not one of |00 to |31";
        return false;
      }
      at += 3;
      continue;
    }
    char32_t ch = 0;
    // Nothing else moves `at` for plain text, so the loop relies on DecodeUtf8 to step past the
    // character.
    if (!DecodeUtf8(line, at, ch)) {
      error = "text is not UTF-8";
      return false;
    }
    const std::optional<std::uint8_t> byte = UnicodeToCp437(ch);
    if (!byte) {
      error = "character " + Hex(ch) + " is not in code page 437";
      return false;
    }
    row.push_back({*byte, attribute});
  }
  // Counts cells, not bytes: colour codes take no column and a multi-byte character takes one.
  if (row.size() > kPanelColumns) {
    error = "row is " + std::to_string(row.size()) + " columns wide, a panel " + std::to_string(kPanelColumns);
    return false;
  }
  row.resize(kPanelColumns, Cell{' ', attribute});
  return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CompilePictureSource(std::string_view source, std::string& error) {
  std::vector<std::vector<Row>> panels;
  int rows_left = 0;  // rows still to come in the current panel
  std::uint8_t attribute = kPanelStartAttribute;
  int line_number = 0;
  Row row;

  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view{} : source.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_number;

    // Tested before the directive, so within a panel every line is a row, even an empty one or one
    // that begins with "@panel".
    if (rows_left > 0) {
      if (!CompileRow(line, attribute, row, error)) {
        error = "line " + std::to_string(line_number) + ": " + error;
        return std::nullopt;
      }
      panels.back().push_back(row);
      --rows_left;
    } else if (IsPanelLine(line)) {
      panels.emplace_back();
      rows_left = kPictureRows;
      attribute = kPanelStartAttribute;
    }
  }
  if (rows_left > 0) {
    error = "line " + std::to_string(line_number) + ": the last panel has " + std::to_string(kPictureRows - rows_left) +
            " of its " + std::to_string(kPictureRows) + " rows";
    return std::nullopt;
  }

  const std::size_t width = panels.size() * kPanelColumns;
  std::vector<std::uint8_t> image{static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8)};
  // The rows_left check above guarantees 25 rows in each panel, so panel[r] stays in range.
  for (int r = 0; r < kPictureRows; ++r) {
    for (const std::vector<Row>& panel : panels) {
      for (const Cell& cell : panel[r]) image.insert(image.end(), {cell.ch, cell.attribute});
    }
  }
  std::string why;
  // The width field holds only 16 bits, so the full width is tested first; 820 panels, 65600
  // columns, would be stored as 64.
  if (width > 0xFFFF || !ReadPicture(image, why)) {
    error = std::to_string(panels.size()) + " panels do not make a picture that can be shown: " + why;
    return std::nullopt;
  }
  return image;
}

}  // namespace wideview
