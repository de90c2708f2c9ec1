#include "door/lister/message_line.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "door/lister/lister_state.h"
#include "door/session/key_input.h"
#include "door/session/language.h"
#include "door/session/terminal_output.h"

namespace kelvane {
namespace {

constexpr int kScreenWidth = 80;
constexpr std::uint32_t kFadeStepMs = 100;
constexpr std::uint32_t kMoveStepMs = 50;
constexpr std::uint32_t kRevealStepMs = 30;
constexpr int kBrieflyRounds = 201;
constexpr std::uint32_t kBrieflySliceMs = 10;
// The slide of effect 4 runs up to this column.
constexpr int kSlideEndColumn = 78;
// Messages are language texts; a longer one would run off the row.
constexpr std::size_t kMaxMessageLength = kMaxLanguageTextLength;
constexpr int kFirstTipText = 16;

constexpr std::uint8_t kGrey = 7;
constexpr std::uint8_t kDarkGrey = 8;
constexpr std::uint8_t kWhite = 15;

// Who shows the text: a message of the lister, or an idle tip.
enum class Shower : std::uint8_t { kMessage, kTip };

class MessageRow {
 public:
  MessageRow(DoorSession& door, std::string_view text, Shower shower)
      : door_(door), text_(text), row_(static_cast<std::uint8_t>(door.config.MessageY.Get())), shower_(shower) {}

  int length() const { return static_cast<int>(text_.size()); }

  // Text at a column of the message row; WriteChar writes the text's
  // character at `position` (from 1).
  void Write(int column, std::string_view s) { WriteAt(door_, static_cast<std::uint8_t>(column), row_, s); }
  void WriteChar(int column, int position) { Write(column, text_.substr(position - 1, 1)); }

  // One step of an animation: waits `ms`, then tells whether the showing
  // ends here because a key came, the row then cleared. A message stops
  // only at the steps its effect lets a key cut (`message_may_stop`) and
  // takes the key, which never reaches the menu. A tip stops at any step
  // and leaves the key waiting: the caller pressed it for the menu, not
  // for the tip, and GetKey hands it on as if no tip had run.
  bool Step(std::uint32_t ms, bool message_may_stop) {
    Pause(door_, ms);
    return CutShort(message_may_stop);
  }
  bool CutShort(bool message_may_stop) {
    if (shower_ == Shower::kMessage && !message_may_stop) return false;
    if (!AnyKeyWaiting(door_)) return false;
    if (shower_ == Shower::kMessage) GetKey(door_);
    WriteAt(door_, 1, row_, "");
    ClearToEndOfLine(door_);
    return true;
  }

  std::string_view text() const { return text_; }
  DoorSession& door() { return door_; }
  Shower shower() const { return shower_; }

 private:
  DoorSession& door_;
  std::string_view text_;
  std::uint8_t row_;
  Shower shower_;
};

// The effects return false when a key ended them (the row is clear then).
bool FadeIn(MessageRow& row, int c) {
  SetColor(row.door(), kDarkGrey, 0);
  row.Write(c, row.text());
  if (row.Step(kFadeStepMs, false)) return false;
  SetColor(row.door(), kGrey, 0);
  row.Write(c, row.text());
  if (row.Step(kFadeStepMs, false)) return false;
  SetColor(row.door(), kWhite, 0);
  row.Write(c, row.text());
  return true;
}

bool CloseIn(MessageRow& row, int c) {
  SetColor(row.door(), kWhite, 0);
  int i = 1;
  int j = row.length();
  do {
    row.WriteChar(c + i - 1, i);
    row.WriteChar(c + j - 1, j);
    if (row.Step(kMoveStepMs, true)) return false;
    ++i;
    --j;
  } while (i <= j);
  return true;
}

bool OpenOut(MessageRow& row, int c) {
  SetColor(row.door(), kWhite, 0);
  int i = std::max(row.length() / 2, 1);
  int j = i;
  while (i <= row.length()) {
    row.WriteChar(c + i - 1, i);
    if (j >= 1) row.WriteChar(c + j - 1, j);
    ++i;
    --j;
    if (row.Step(kMoveStepMs, true)) return false;
  }
  return true;
}

// The slide in at the left edge and out at the right; only its middle run
// can cut a message short. The text has left the row when it ends.
void SlideAcross(MessageRow& row) {
  SetColor(row.door(), kWhite, 0);
  const int length = row.length();
  const std::string_view text = row.text();
  for (int k = 1; k <= length - 1; ++k) {
    row.Write(1, text.substr(static_cast<std::size_t>(length - (k + 1))));
    if (row.Step(kMoveStepMs, false)) return;
  }
  int x = 1;
  do {
    row.Write(x, " " + std::string(text));
    ++x;
    if (row.Step(kMoveStepMs, true)) return;
  } while (length + x <= kSlideEndColumn);
  for (int k = 1; k <= length; ++k) {
    row.Write(x, " " + std::string(text.substr(0, static_cast<std::size_t>(length - k))));
    ++x;
    if (row.Step(kMoveStepMs, false)) return;
  }
}

bool Reveal(MessageRow& row, int c, std::mt19937& random) {
  SetColor(row.door(), kWhite, 0);
  std::vector<int> hidden(static_cast<std::size_t>(row.length()));
  for (std::size_t i = 0; i < hidden.size(); ++i) hidden[i] = static_cast<int>(i) + 1;
  while (!hidden.empty()) {
    std::uniform_int_distribution<std::size_t> pick(0, hidden.size() - 1);
    const std::size_t index = pick(random);
    const int position = hidden[index];
    hidden.erase(hidden.begin() + static_cast<std::ptrdiff_t>(index));
    row.WriteChar(c + position - 1, position);
    if (row.Step(kRevealStepMs, true)) return false;
  }
  return true;
}

// The halves slide in from the sides; `c` becomes the column at which the
// text stands when they have met.
bool SlideTogether(MessageRow& row, int& c) {
  SetColor(row.door(), kWhite, 0);
  const int length = row.length();
  const int h = length / 2;
  // The right half starts with the left half's last character, so the two
  // meet on it; a one-character text has no left half.
  const int right_from = std::max(h, 1);
  const std::string left = " " + std::string(row.text().substr(0, static_cast<std::size_t>(h)));
  const std::string right = std::string(row.text().substr(static_cast<std::size_t>(right_from - 1))) + " ";
  int a = h + 3;
  int b = kScreenWidth - 3 - h;
  int met_at = b;
  do {
    row.Write(a - h, left);
    row.Write(b, right);
    met_at = b;
    ++a;
    --b;
    if (row.Step(kMoveStepMs, false)) return false;
  } while (a <= b);
  c = met_at - right_from + 1;
  return true;
}

// Waits up to about two seconds for a key; true when one is waiting.
bool KeyCameBriefly(DoorSession& door) {
  for (int round = 0; round < kBrieflyRounds && !AnyKeyWaiting(door); ++round) Pause(door, kBrieflySliceMs);
  return AnyKeyWaiting(door);
}

void Show(DoorSession& door, std::string_view text, int effect, Shower shower) {
  if (text.empty()) return;
  text = text.substr(0, kMaxMessageLength);
  MessageRow row(door, text, shower);
  int c = (kScreenWidth - row.length()) / 2;

  SaveCursor(door);
  if (effect < 1 || effect > 6) effect = std::uniform_int_distribution<int>(1, 6)(door.random);
  bool shown = true;
  switch (effect) {
    case 1:
      shown = FadeIn(row, c);
      break;
    case 2:
      shown = CloseIn(row, c);
      break;
    case 3:
      shown = OpenOut(row, c);
      break;
    case 4:
      SlideAcross(row);
      shown = false;
      break;
    case 5:
      shown = Reveal(row, c, door.random);
      break;
    default:
      shown = SlideTogether(row, c);
      break;
  }
  if (shown) {
    const bool key_came = KeyCameBriefly(door);
    if (key_came && shower == Shower::kTip) {
      row.CutShort(false);
    } else {
      if (key_came) GetKey(door);
      SetColor(door, kGrey, 0);
      row.Write(c, text);
      if (!row.Step(kFadeStepMs, false)) {
        SetColor(door, kDarkGrey, 0);
        row.Write(c, text);
        if (!row.Step(kFadeStepMs, false)) row.Write(c, std::string(text.size(), ' '));
      }
    }
  }
  RestoreCursor(door);
}

}  // namespace

void ShowMessage(DoorSession& door, std::string_view text, int effect) {
  Show(door, text, effect, Shower::kMessage);
}

void WaitBriefly(DoorSession& door) {
  if (KeyCameBriefly(door)) GetKey(door);
}

void ShowTip(DoorSession& door) {
  ListerState& state = Lister(door);
  const int texts = door.language.count();
  if (!state.TipsOn || texts < kFirstTipText) return;
  const int r = std::uniform_int_distribution<int>(0, texts - kFirstTipText)(door.random);
  // A tip reads no key, so GetKey (and with it the idle hook) never runs
  // inside one: no tip starts inside another.
  Show(door, door.language.GetText(kFirstTipText + r), kRandomEffect, Shower::kTip);
}

}  // namespace kelvane
