/*
 * Holds one constant row of settings for each mode and answers lookups into those rows by enum
 * value or by name. ModeOf and GameModeName use the enum's number directly as the array index, so
 * a row placed out of order would silently give one mode another's settings. The search by name
 * reads the row's own mode field instead. The table is constexpr, so lookups need no set-up and
 * references to its rows stay valid for the whole run.
 */
#include "catalog/GameMode.h"

#include <array>

namespace jamgrid {

namespace {

// One row per mode, in the order of the enum's values.
constexpr std::array<ModeTable, 4> kModes{{
    {.mode = GameMode::Tutorial,
     .name = "Tutorial",
     .next = NextStage::Tutorial,
     .title = TitleKind::Numbered,
     .titleText = "Tutorial",
     .result = ResultScreen::TutorialNext,
     .playButtons = PlayButtons::None,
     .back = BackInPlay::AskQuit,
     .themed = false,
     .stars = false,
     .listMode = GameMode::Basic,
     .otherList = GameMode::Challenge,
     .listLeadsOn = true,
     .badge = ModeBadge::None,
     .centerRow = CenterRow::PlayAlone,
     .showsTitleBar = false,
     .restartButton = false,
     .paysCoins = false,
     .tapToPlay = true,
     .dated = false,
     .titleTextOnShow = true,
     .undoCounter = true,
     .firstLoadEvent = "tutorial:stage_%03d:load"},
    {.mode = GameMode::Basic,
     .name = "Basic",
     .next = NextStage::Themes,
     .title = TitleKind::Set,
     .titleText = "",
     .result = ResultScreen::Clear,
     .playButtons = PlayButtons::HintUndo,
     .back = BackInPlay::Pause,
     .themed = true,
     .stars = false,
     .listMode = GameMode::Basic,
     .otherList = GameMode::Challenge,
     .listLeadsOn = false,
     .badge = ModeBadge::Basic,
     .centerRow = CenterRow::Basic,
     .showsTitleBar = true,
     .restartButton = true,
     .paysCoins = true,
     .tapToPlay = true,
     .dated = false,
     .titleTextOnShow = true,
     .undoCounter = false,
     .firstLoadEvent = nullptr},
    {.mode = GameMode::Challenge,
     .name = "Challenge",
     .next = NextStage::Themes,
     .title = TitleKind::Set,
     .titleText = "",
     .result = ResultScreen::Stars,
     .playButtons = PlayButtons::HintUndo,
     .back = BackInPlay::Pause,
     .themed = true,
     .stars = true,
     .listMode = GameMode::Challenge,
     .otherList = GameMode::Basic,
     .listLeadsOn = false,
     .badge = ModeBadge::Challenge,
     .centerRow = CenterRow::Challenge,
     .showsTitleBar = true,
     .restartButton = true,
     .paysCoins = true,
     .tapToPlay = true,
     .dated = false,
     .titleTextOnShow = false,
     .undoCounter = true,
     .firstLoadEvent = nullptr},
    {.mode = GameMode::Daily,
     .name = "Daily",
     .next = NextStage::None,
     .title = TitleKind::Fixed,
     .titleText = "Daily Puzzle",
     .result = ResultScreen::Daily,
     .playButtons = PlayButtons::Daily,
     .back = BackInPlay::DailyBack,
     .themed = false,
     .stars = false,
     .listMode = GameMode::Basic,
     .otherList = GameMode::Challenge,
     .listLeadsOn = false,
     .badge = ModeBadge::None,
     .centerRow = CenterRow::Daily,
     .showsTitleBar = true,
     .restartButton = true,
     .paysCoins = true,
     .tapToPlay = false,
     .dated = true,
     .titleTextOnShow = true,
     .undoCounter = true,
     .firstLoadEvent = nullptr},
}};

}  // namespace

// A value outside the table gets the Basic row, so callers can use the reference without a check.
const ModeTable& ModeOf(GameMode mode) {
  // A negative value becomes a huge size_t, so the one upper bound test catches both ends: -1
  // turns into the largest size_t, which is not below 4.
  const auto i = static_cast<size_t>(mode);
  return i < kModes.size() ? kModes[i] : kModes[static_cast<size_t>(GameMode::Basic)];
}

// Unlike ModeOf, an unknown value gives "" and not Basic's name; GameModeFromName then answers
// none for that text.
const char* GameModeName(GameMode mode) {
  const auto i = static_cast<size_t>(mode);
  return i < kModes.size() ? kModes[i].name : "";
}

std::optional<GameMode> GameModeFromName(const std::string& name) {
  // The std::string on the left makes this compare characters, not pointers. "basic" matches no
  // row.
  for (const ModeTable& row : kModes)
    if (name == row.name) return row.mode;
  return std::nullopt;
}

}  // namespace jamgrid
