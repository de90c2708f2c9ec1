#include "door/search/searches.h"

#include <string>

#include "base/text_helpers.h"
#include "door/filebase/find_area.h"
#include "door/lister/list_screen.h"
#include "door/lister/lister_state.h"
#include "door/lister/menu_engine.h"
#include "door/lister/message_line.h"
#include "door/search/area_scan.h"
#include "door/search/progress_bar.h"
#include "door/search/search_date.h"
#include "door/session/door_end.h"
#include "door/session/door_log.h"
#include "door/session/key_input.h"
#include "door/session/terminal_output.h"

namespace kelvane {
namespace {

constexpr int kTextKeywordPrompt = 9;
constexpr int kTextAllAreasScanned = 10;
constexpr int kTextNothingFound = 11;
constexpr int kTextDatePrompt = 12;

constexpr std::uint8_t kPromptColumn = 3;
constexpr std::uint8_t kFirstPromptRow = 5;
constexpr std::uint8_t kRowsPerPrompt = 2;  // the prompt, then its answer
constexpr std::uint8_t kDateAnswerMax = 8;
constexpr std::uint8_t kKeywordAnswerMax = static_cast<std::uint8_t>(kSearchKeywordMax);
constexpr std::uint8_t kBlack = 0;

// The browse menu starts on MORE, the final menu on AGAIN.
constexpr std::uint8_t kBrowseFirstItem = 1;
constexpr std::uint8_t kFinalFirstItem = 6;

struct SearchMenus {
  MenuTable browse;
  MenuTable final;
};

constexpr SearchMenus MenusOf(SearchKind kind) {
  switch (kind) {
    case SearchKind::kKeyword:
      return {MenuTable::kKeywordBrowse, MenuTable::kKeywordFinal};
    case SearchKind::kNewFiles:
      return {MenuTable::kNewFilesBrowse, MenuTable::kNewFilesFinal};
    case SearchKind::kCombined:
      return {MenuTable::kCombiBrowse, MenuTable::kCombiFinal};
  }
  return {MenuTable::kKeywordBrowse, MenuTable::kKeywordFinal};
}

std::int32_t CurrentYear(DoorSession& door) {
  const SearchState& state = Searches(door);
  return state.CurrentYear ? state.CurrentYear() : HostCurrentYear();
}

// The frame of the search screen with the marks of the filters this search
// sets: ", keyword", ", newfiles" or both behind "] minutes". The filters
// hold only the marks for the drawing and are empty again afterwards.
void DrawSearchFrame(DoorSession& door, SearchKind kind) {
  const SearchKindTraits traits = TraitsOf(kind);
  SearchFilters& filters = Lister(door).Filters;
  filters.SearchKeyword.assign(traits.asks_keyword ? 1 : 0, ' ');
  filters.SearchDate = traits.asks_date ? 1 : 0;
  DrawFrame(door);
  DrawStatus(door, StatusPart::kAll);
  filters = SearchFilters{};
}

// One prompt: the language text on `row`, the answer edited on the row
// below it, upper-cased.
std::string Ask(DoorSession& door, std::uint8_t row, int text, std::string_view offered, std::uint8_t max_length) {
  SetColor(door, door.config.GlobalTextColor, kBlack);
  WriteAt(door, kPromptColumn, row, door.language.GetText(text));
  SetColor(door, door.config.UserInputColor, kBlack);
  return UpperStr(InputLine(door, kPromptColumn, static_cast<std::uint8_t>(row + 1), offered, max_length));
}

// Asks the search's questions and sets the filters from the answers; false
// when an answer ends the search.
bool AskForFilters(DoorSession& door, SearchKind kind) {
  const SearchKindTraits traits = TraitsOf(kind);
  SearchFilters& filters = Lister(door).Filters;
  std::uint8_t row = kFirstPromptRow;
  if (traits.asks_date) {
    const std::string offered =
        OfferedDate(door.exit_info.LastCallDate(), OffersRearrangedDate(kind, door.config.RaVersion));
    const std::string answer = Ask(door, row, kTextDatePrompt, offered, kDateAnswerMax);
    if (answer.empty()) return false;
    filters.SearchDate = SearchDateOf(answer, door.exit_info.DateFormat(), CurrentYear(door));
    row += kRowsPerPrompt;
  }
  if (traits.asks_keyword) {
    filters.SearchKeyword =
        MakeSearchKeyword(Ask(door, row, kTextKeywordPrompt, filters.SearchKeyword, kKeywordAnswerMax));
    if (!KeywordAccepted(kind, filters.SearchKeyword)) return false;
  }
  return true;
}

void EndOnScanFailure(const AreaScanResult& result) {
  if (result.outcome == AreaScanOutcome::kHeaderFileMissing) {
    FatalError(result.fatal_message, WhereOnHost(result.failure.path));
  }
  if (result.outcome == AreaScanOutcome::kFailed) EndOnFileError(result.failure);
}

// What a scan of all areas left behind.
struct ScanOutcome {
  bool found = false;           // some area had hits
  std::uint16_t last_area = 0;  // the number of the last of them
};

// Scans FILES.RA from its first record and lets the caller browse each
// area with hits, until the file ends or the caller chooses END!.
ScanOutcome ScanAllAreas(DoorSession& door, SearchKind kind, ProgressBar& bar) {
  const SearchKindTraits traits = TraitsOf(kind);
  ListerState& lister = Lister(door);
  ClearListWindow(door);
  const std::uint8_t item_count = LoadMenuTable(door, MenusOf(kind).browse);

  AreaScan scan;
  if (const platform::DosError error = scan.Open(door.paths.SystemDir, door.board_files);
      error != platform::DosError::kNone) {
    EndOnFilesRaNotOpened({error, platform::FileOperation::kOpen, FilesRaPath(door.paths.SystemDir)});
  }
  const AreaScanRequest request{.filters = lister.Filters,
                                .keyword_filter = traits.asks_keyword,
                                .date_filter = traits.asks_date,
                                .security_level = door.exit_info.SecurityLevel()};
  // The bar moves at every record read and at every area loaded; what it
  // draws goes to the caller in one write an area, once the area is loaded:
  // that is the bar's step.
  const AreaScanHooks hooks{.record_read =
                                [&] {
                                  lister.LeaveFlag = false;
                                  ProgressTick(door, bar);
                                },
                            .area_loaded =
                                [&] {
                                  ProgressTick(door, bar);
                                  FlushRemote(door);
                                }};
  FileBaseContext context = FileBaseContextOf(door);
  ScanOutcome outcome;
  for (;;) {
    const AreaScanResult result = scan.NextAreaWithHits(request, context, lister.Area, ListingOf(door), hooks);
    // Records passed over after the last area loaded (or the end of the file)
    // drew too.
    FlushRemote(door);
    door.current_area = context.CurrentArea;
    EndOnScanFailure(result);
    if (result.outcome != AreaScanOutcome::kHits) break;
    outcome.found = true;
    outcome.last_area = door.current_area;
    DrawStatus(door, static_cast<StatusPart>(traits.hit_status_mode));
    lister.TopLine = 1;
    DrawPage(door);
    lister.ContinueFlag = false;
    RunMenu(door, item_count, kBrowseFirstItem);
    if (!lister.ContinueFlag) break;
  }
  CheckFileResult(scan.Close());
  return outcome;
}

// After the scan: back to the last area with hits, or an empty listing.
void SettleOnResult(DoorSession& door, SearchKind kind, const ScanOutcome& outcome) {
  const SearchKindTraits traits = TraitsOf(kind);
  ListerState& lister = Lister(door);
  if (outcome.found) {
    door.current_area = outcome.last_area;
    FindArea(door);
    LoadArea(door, traits.asks_keyword, traits.asks_date);
    lister.ContinueFlag = false;
    DrawStatus(door, static_cast<StatusPart>(traits.hit_status_mode));
    return;
  }
  ShowMessage(door, door.language.GetText(kTextNothingFound), kRandomEffect);
  ListingOf(door).Clear();
  lister.Area.SetAreaName("");
  lister.ContinueFlag = false;
}

}  // namespace

void RunSearch(DoorSession& door, SearchKind kind) {
  ListerState& lister = Lister(door);
  ProgressBar bar;
  DrawSearchFrame(door, kind);
  for (;;) {
    if (!AskForFilters(door, kind)) return;
    const ScanOutcome outcome = ScanAllAreas(door, kind, bar);
    // LeaveFlag is still clear when records were read after the last area
    // the caller browsed: the scan ran through to the end.
    if (!lister.LeaveFlag) ShowMessage(door, door.language.GetText(kTextAllAreasScanned), kRandomEffect);
    SettleOnResult(door, kind, outcome);
    RunMenu(door, LoadMenuTable(door, MenusOf(kind).final), kFinalFirstItem);
    if (!lister.ContinueFlag) return;
    ClearListWindow(door);
  }
}

void KeywordSearch(DoorSession& door) {
  RunSearch(door, SearchKind::kKeyword);
}

void NewFilesSearch(DoorSession& door) {
  RunSearch(door, SearchKind::kNewFiles);
}

void CombinedSearch(DoorSession& door) {
  RunSearch(door, SearchKind::kCombined);
}

void WireSearches(DoorSession& door) {
  door.stages.modes[static_cast<std::size_t>(RunMode::kKeyword)] = KeywordSearch;
  door.stages.modes[static_cast<std::size_t>(RunMode::kNewFiles)] = NewFilesSearch;
  door.stages.modes[static_cast<std::size_t>(RunMode::kCombi)] = CombinedSearch;
}

}  // namespace kelvane
