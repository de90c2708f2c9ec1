// The live preview of the colour section: a sample of the door's list
// screen (bars, lightbar items, list rows) drawn with the record's rows and
// colours the way the door draws them, so that the sysop sees what the
// callers will get. Later texts overwrite earlier ones where rows coincide;
// nothing is clipped.
#include "setup/sections.h"
#include "setup/setup_text.h"

namespace kelvcfg {
namespace {

constexpr char kRightHalfBlock = '\xDE';
constexpr char kLeftHalfBlock = '\xDD';
constexpr std::uint8_t kBlack = 0;
// The door shows the tag figures in white whatever StatusHighColor holds.
constexpr std::uint8_t kStatusFigureColor = 15;

}  // namespace

void DrawPreview(ScreenToolkit& ui, const kelvane::ConfigRecord& config) {
  const int lightbar = config.LightbarY.Get();
  const int area = config.AreaStatusY.Get();
  const int time = config.TimeStatusY.Get();
  const int message = config.MessageY.Get();
  const int start = config.DescStartY.Get();
  // DescEndY - 1 in the field's own 16-bit arithmetic.
  const int last_list_row = static_cast<std::uint16_t>(config.DescEndY.Get() - 1);

  ui.ClearScreenBuffer();

  // The three bars fill columns 2 to 79: 76 blanks on the bar colour
  // between a right and a left half block on black, which round the bar's
  // ends, all in the side characters' colour.
  for (int row : {lightbar, area, time}) {
    ui.SetAttr(config.SideCharsColor, kBlack);
    ui.PutChar(2, row, static_cast<std::uint8_t>(kRightHalfBlock));
    ui.PutChar(79, row, static_cast<std::uint8_t>(kLeftHalfBlock));
    ui.SetAttr(config.SideCharsColor, config.StatusBackColor);
    ui.PutString(3, row, std::string(76, ' '));
  }

  ui.SetAttr(config.StatusTextColor, config.StatusBackColor);
  ui.PutString(4, area, "[GEN] General files");
  ui.PutString(30, area, "[     ] kb in [   ] files tagged [     ] kb left");
  ui.PutString(4, time, "Time needed for transfer  [       ] minutes");

  // The tag figures as the door writes them: left-aligned in their fields.
  ui.SetAttr(kStatusFigureColor, config.StatusBackColor);
  ui.PutString(31, area, "122  ");
  ui.PutString(45, area, "3  ");
  ui.PutString(64, area, "300  ");
  ui.PutString(31, time, "0002:45");

  // The selected lightbar item has half-block ends in its own background.
  ui.SetAttr(config.LightbarActiveBg, kBlack);
  ui.PutString(4, lightbar, std::string(1, kRightHalfBlock) + "MORE" + kLeftHalfBlock);
  ui.SetAttr(config.LightbarActiveFg, config.LightbarActiveBg);
  ui.PutString(5, lightbar, "MORE");
  ui.SetAttr(config.LightbarInactiveFg, config.LightbarInactiveBg);
  ui.PutString(11, lightbar, " FLAG ");

  ui.SetAttr(config.MessageColor, 0);
  ui.PutString(10, message, "Most wanted, the current kelvane !!");

  ui.SetAttr(config.FileNameColor, 0);
  ui.PutString(3, start, "FILENAME.EXT");
  ui.SetAttr(config.TagCharColor, 0);
  ui.PutChar(15, start, config.TagChar);
  ui.SetAttr(config.FileSizeColor, 0);
  ui.PutString(16, start, "102946");
  ui.SetAttr(config.DownloadCountColor, 0);
  ui.PutString(24, start, "[003]");
  ui.SetAttr(config.DescriptionColor, 0);
  ui.PutString(30, start, "Like, here starts the listing");

  ui.SetAttr(config.TagbarFg, config.TagbarBg);
  ui.PutString(3, start + 1, PadRight("TAGBAR.EXT", 12, ' '));

  ui.SetAttr(config.DescriptionColor, 0);
  ui.PutString(30, last_list_row, "here it ends (description)");

  ui.SetAttr(config.HelpColor, 0);
  ui.PutString(30, start + 1, "This color will be used for help");
  ui.SetAttr(config.HelpHighColor, 0);
  ui.PutString(30, start + 2, "this for highlighted-help");
  ui.SetAttr(config.GlobalTextColor, 0);
  ui.PutString(30, start + 3, "Asking color");
  ui.SetAttr(config.UserInputColor, 0);
  ui.PutString(30, start + 4, "Answer color");
}

}  // namespace kelvcfg
