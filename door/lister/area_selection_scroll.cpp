#include "door/lister/area_selection_scroll.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "door/session/key_input.h"

namespace kelvane {

namespace {

constexpr std::uint8_t kNameWidth = 35;
constexpr std::uint8_t kSizeWidth = 6;
// A group row is " " + 35 characters + " ". Its blank row is as wide, so a
// blank drawn over a long group name after scrolling leaves nothing of it
// (the group list does not clear the window between drawings).
constexpr std::int16_t kGroupBlankWidth = 1 + kNameWidth + 1;
// The area list clears the window before every drawing.
constexpr std::int16_t kAreaBlankWidth = 43;

}  // namespace

std::int32_t MaxAreaSpan(std::int32_t desc_start_y, std::int32_t desc_end_y) {
  return desc_end_y - desc_start_y - 3;
}

std::int32_t MaxGroupSpan(std::int32_t desc_start_y, std::int32_t desc_end_y) {
  return desc_end_y - desc_start_y - 1;
}

ListScroll::ListScroll(std::int32_t entry_count, std::int32_t max_span, std::int32_t selected)
    : entries(std::max(entry_count, 1)),
      span(std::max(std::min(entries - 1, max_span), 0)),
      sel(std::clamp(selected, 1, entries)) {}

void ListScroll::AdjustTop() {
  if (sel < top) top = sel - span / 2;
  if (top <= 0) top = 1;
  if (top + span < sel) top = sel - span / 2;
  if (top > entries) top = std::max(entries - span, 1);
}

void ListScroll::Move(std::uint8_t key) {
  if (key == kKeyUp && sel > 1) --sel;
  if (key == kKeyDown && sel < entries) ++sel;
}

std::uint8_t RunScrollingList(DoorSession& door, ListScroll& list, const ScrollingListView& view) {
  for (;;) {
    list.AdjustTop();
    if (view.before_rows) view.before_rows();
    for (std::int32_t entry = list.top; entry <= list.top + list.span; ++entry) {
      view.draw_row(entry, view.first_row + (entry - list.top));
    }
    while (list.SelectedInView()) {
      const std::int32_t row = view.first_row + (list.sel - list.top);
      view.mark_row(list.sel, row, true);
      const std::uint8_t key = GetKey(door);
      view.mark_row(list.sel, row, false);
      if (key == kKeyEnter || (key == kKeyEsc && view.esc_ends)) return key;
      list.Move(key);
    }
  }
}

// Built by appending: GCC 12 warns falsely about " " + std::string in Release.
// The names come from FILES.RA and FGROUPS.RA: their control bytes are blanks.
std::string GroupRowText(std::string_view group_name) {
  std::string text(1, ' ');
  text += PadRight(BlankControlBytes(group_name), kNameWidth);
  text += ' ';
  return text;
}

std::string AreaNameText(std::string_view area_name) {
  return GroupRowText(area_name);
}

std::string AreaSizeText(std::uint16_t size_kb) {
  std::string text(1, ' ');
  text += PadRight(IntToStr(size_kb), kSizeWidth);
  text += " kb";
  return text;
}

std::string GroupBlankRow() {
  return Replicate(kGroupBlankWidth, ' ');
}

std::string AreaBlankRow() {
  return Replicate(kAreaBlankWidth, ' ');
}

}  // namespace kelvane
