// The commandline section: the four strings of the record, edited one after
// the other in fields of 70 characters.
#include <array>

#include "base/text_helpers.h"
#include "setup/sections.h"
#include "setup/setup_text.h"

namespace kelvcfg {
namespace {

constexpr int kColumn = 4;
constexpr int kFieldWidth = 70;

struct StringField {
  const char* label;
  kelvane::ConfigString kelvane::ConfigRecord::*field;
  bool directory;  // made to end in "\"
};

constexpr std::array<StringField, 4> kFields = {{
    {"External fileview utility (eg. zview)", &kelvane::ConfigRecord::ExternalViewer, false},
    {"FileBase directory (where HDR,IDX and TXT directories are)", &kelvane::ConfigRecord::FileBaseDir, true},
    {"External chatter commandline", &kelvane::ConfigRecord::ChatCommand, false},
    {"Language file (can be editted with any common dos ascii editor)", &kelvane::ConfigRecord::LanguageFile, false},
}};

// Field i (from 0) has its label on row 5 + 2i and its value below it.
int LabelRow(std::size_t i) {
  return 5 + 2 * static_cast<int>(i);
}

// A directory ends in a separator: "\", or "/" for a host path (one that
// starts with "/"); one that ends in either already does. The last
// character that is not a blank counts, and blanks after it stay. An
// edited value stays within the field: a full one gives its last
// character up for the separator.
std::string EndInSeparator(const std::string& text, bool edited) {
  const std::size_t last = text.find_last_not_of(' ');
  if (last != std::string::npos && (text[last] == '\\' || text[last] == '/')) return text;
  const char separator = !text.empty() && text.front() == '/' ? '/' : '\\';
  std::string result = text + separator;
  if (edited && result.size() > kFieldWidth) result = text.substr(0, kFieldWidth - 1) + separator;
  return kelvane::CutString(result);
}

}  // namespace

platform::DosError CommandlineSection(ScreenToolkit& ui, kelvane::ConfigRecord& config) {
  DrawSectionFrame(ui, " Commandline section");
  for (std::size_t i = 0; i < kFields.size(); ++i) ui.PutString(kColumn, LabelRow(i), kFields[i].label);
  ui.SetAttr(7, 0);
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    ui.PutString(kColumn, LabelRow(i) + 1, (config.*kFields[i].field).Get());
  }

  std::size_t current = 0;
  for (;;) {
    const StringField& field = kFields[current];
    const std::string loaded = (config.*field.field).Get();
    std::string text = loaded;
    ui.EditField(kColumn, LabelRow(current) + 1, text, kFieldWidth);
    // Every field left is stored again, as typed: case matters in the
    // commands and paths of a Linux board. A field the sysop did not
    // change keeps the value it had, longer than the field or not.
    const bool changed = text != ScreenToolkit::FieldResult(loaded, kFieldWidth);
    if (!changed) text = loaded;
    if (field.directory) text = EndInSeparator(text, changed);
    (config.*field.field).Set(text);
    // The field shows what was stored.
    ui.SetAttr(7, 0);
    ui.PutString(kColumn, LabelRow(current) + 1, PadRight(text, kFieldWidth, ' '));

    switch (ui.LastKey()) {
      case key::kFieldDown:
      case key::kEnter:
        current = (current + 1) % kFields.size();
        break;
      case key::kFieldUp:
        current = (current + kFields.size() - 1) % kFields.size();
        break;
      case key::kFieldF1:
        if (const platform::DosError error = ui.ShowHelp(help::kCommandline); error != platform::DosError::kNone) {
          return error;
        }
        break;
      case key::kEsc:
        ui.SetLastKey(0);
        return platform::DosError::kNone;
      default:  // F2, Shift+F2 and Shift+F1 edit the same field again
        break;
    }
  }
}

}  // namespace kelvcfg
