/*
 * Fills the daily puzzle card from the figures DailyPuzzleManager holds and keeps it current.
 * Start draws everything once through Init and then subscribes to the manager's events, each
 * redrawing the part it affects; OnDestroy removes those subscriptions. Update drives only the
 * countdown to the next puzzle. The info panel opens and closes separately, with isInfoOpen
 * guarding its clips and reports.
 */
#include "ui/DailyPuzzleUI.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "catalog/StageSet.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "online/DailyPuzzleManager.h"
#include "services/AnalyticsManager.h"
#include "session/GamePlayer.h"
#include "session/FlowServices.h"
#include "ui/CenterButtonsUI.h"
#include "ui/MainUI.h"
#include "ui/TitleUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

using D = DailyPuzzleManager;

namespace {

// Gives the stage in play only if its mode is dated, and null otherwise, so an ordinary stage is
// not taken for the daily one.
const StageInfo* LoadedDaily() {
  MainUI* m = MainUI::Instance;
  GamePlayer* g = m ? m->Game() : nullptr;
  const StageInfo* info = g ? g->GetStageInfo() : nullptr;
  return info && ModeOf(info->mode).dated ? info : nullptr;
}

// A time sized five sixths of its label, as every daily time is written.
void SetTime(engine::Label* label, int score) {
  if (!label) return;
  SetLabelText(label, D::ScoreToTimeStr(score, label->FontSize * 5 / 6), false);
}

}  // namespace

void DailyPuzzleUI::Start() {
  if (bound) return;
  bound = true;
  if (InfoButton) InfoButton->SetDel([this] { OnClickedDailyInfoButton(); });
  Init();
  // Each event is kept with the id its Add returned, because both are needed to remove the
  // handler. The member function pointer lets one helper serve all the update methods.
  auto on = [this](DailyEvent& e, void (DailyPuzzleUI::*f)()) { subscriptions.emplace_back(&e, e.Add([this, f] { (this->*f)(); })); };
  on(D::ScoreChanged, &DailyPuzzleUI::Init);
  on(D::BoardLoadFailedChanged, &DailyPuzzleUI::Init);
  on(D::RankChanged, &DailyPuzzleUI::UpdateRank);
  on(D::TotalCountChanged, &DailyPuzzleUI::UpdatePercent);
  on(D::WorldAverageChanged, &DailyPuzzleUI::UpdateWorldAverage);
  on(D::FirstScoreChanged, &DailyPuzzleUI::UpdateFirstScore);
  on(D::ClearCountChanged, &DailyPuzzleUI::UpdateClearRate);
  // The clear rate reads the total too.
  on(D::TotalCountChanged, &DailyPuzzleUI::UpdateClearRate);
}

void DailyPuzzleUI::OnDestroy() {
  // The handlers capture this, so one left behind would be called on a destroyed card.
  for (auto& [event, id] : subscriptions) static_cast<DailyEvent*>(event)->Remove(id);
  subscriptions.clear();
}

void DailyPuzzleUI::Init() {
  // Figures that failed to load are not shown as an empty day: the card says they could not be
  // loaded (opening the Daily again asks for them again).
  const bool failed = D::BoardLoadFailed;
  // A record is shown only with a rank above 0 and a score below the maximum; a score equal to the
  // maximum counts as no time.
  const bool timed = !failed && D::Rank > 0 && D::Score < D::DailyPuzzleScoreMax;
  if (RecordObj) RecordObj->SetActive(timed);
  if (NoRecordObj) NoRecordObj->SetActive(!timed);
  if (NoRecordText) {
    // Through the label's own key, so a change of language keeps the right text.
    if (auto* t = NoRecordText->Object().GetComponent<UITextLanguage>()) t->SetKey(failed ? LoadFailedStrKey : NoRecordStrKey);
    else SetLabelText(NoRecordText, Text(failed ? LoadFailedStrKey : NoRecordStrKey));
  }
  UpdateRank();
  UpdatePercent();
  UpdateWorldAverage();
  UpdateFirstScore();
  UpdateScore();
  UpdateClearRate();
  UpdateDifficulty();
  // SecondsToNextPuzzle never returns -2, so the countdown is written anew even if its value has
  // not changed, as after a change of text.
  shownSeconds = -2;
  UpdateCountDown();
  // Folded without its clip and without a report.
  if (infoAnim) infoAnim->Sample(InfoOpenAnimName, 0);
  // Since score changes also run Init, an open info panel is folded again when a new score
  // arrives.
  isInfoOpen = false;
}

void DailyPuzzleUI::UpdateRank() {
  SetLabelText(WorldRankText, std::to_string(D::Rank), false);
  // The percentage is redrawn along with the rank, so the two do not drift apart when only the
  // rank event fires.
  UpdatePercent();
}

void DailyPuzzleUI::UpdatePercent() {
  SetLabelText(PercentageText, Format(Text("DAILY_TOP_PERCENT"), D::PercentText()), false);
}

void DailyPuzzleUI::UpdateWorldAverage() {
  for (engine::Label* l : {WorldAverageTimeText, InfoWorldAverageTimeText}) {
    if (D::WorldAverage <= 0) SetLabelText(l, "-", false);
    else SetTime(l, D::WorldAverage);
  }
}

void DailyPuzzleUI::UpdateFirstScore() {
  if (D::FirstScore > 0 && D::FirstScore < D::DailyPuzzleScoreMax) SetTime(InfoFirstRecordText, D::FirstScore);
  else SetLabelText(InfoFirstRecordText, "-", false);
}

void DailyPuzzleUI::UpdateScore() {
  if (D::Score > 0 && D::Score < D::DailyPuzzleScoreMax) SetTime(TimeText, D::Score);
  else SetLabelText(TimeText, "-", false);
}

void DailyPuzzleUI::UpdateClearRate() {
  // A negative count means the figure is not known and shows a dash, whereas a count of 0 shows
  // 0%.
  if (D::ClearCount < 0) {
    SetLabelText(InfoClearRateText, "-", false);
    return;
  }
  // Whole percent, rounded down: 37 clears of 120 give 3700 / 120 = 30. The check on the total
  // avoids dividing by zero.
  const int rate = D::TotalCount > 0 ? D::ClearCount * 100 / D::TotalCount : 0;
  SetLabelText(InfoClearRateText, std::to_string(rate) + "%", false);
}

void DailyPuzzleUI::UpdateDifficulty() {
  const StageInfo* info = LoadedDaily();
  if (!info) {
    SetLabelText(InfoDifficultyText, "-", false);
    return;
  }
  std::string name = StageSetDifficultyName(static_cast<StageSetDifficulty>(D::GetDifficulty(info->stage.move)));
  // The name is upper-cased to match the form of the text keys. The unsigned char parameter
  // matters, as toupper is undefined for negative values.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  SetLabelText(InfoDifficultyText, Text("DIFFICULTY_" + name));
}

// Returns -1 until the clock is synchronised. Otherwise it counts to the next midnight, rounding
// part seconds up: at 23:59:30.4 there are 29.6 seconds left and it returns 30. At midnight
// exactly it returns a full day, 86400, so a synchronised result is at least 1.
long long DailyPuzzleUI::SecondsToNextPuzzle() {
  FlowServices& services = FlowServices::Instance();
  if (!services.IsTimeSync()) return -1;
  const FlowServices::LocalTime now = services.TrustedNow();
  const auto midnight = std::chrono::floor<std::chrono::days>(now) + std::chrono::days(1);
  return std::chrono::ceil<std::chrono::seconds>(midnight - now).count();
}

std::string DailyPuzzleUI::CountDownText(long long seconds) {
  if (seconds < 0) return "-";
  char buf[32];
  // Hours are not padded: 3725 seconds become 1:02:05.
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

void DailyPuzzleUI::UpdateCountDown() {
  if (!NextPuzzleText) return;
  const long long s = SecondsToNextPuzzle();
  // Update calls this every frame, so the label is written only when the whole second changes.
  if (s == shownSeconds) return;
  shownSeconds = s;
  // With no synchronised clock the line is left blank instead of showing a dash.
  SetLabelText(NextPuzzleText, s < 0 ? std::string() : Format(Text("DAILY_NEXT_PUZZLE"), CountDownText(s)), false);
}

void DailyPuzzleUI::Update() { UpdateCountDown(); }

void DailyPuzzleUI::OnClickedDailyInfoButton() {
  if (isInfoOpen) CloseInfo();
  else OpenInfo();
}

void DailyPuzzleUI::OpenInfo() {
  if (isInfoOpen) return;
  isInfoOpen = true;
  if (infoAnim) infoAnim->Play(InfoOpenAnimName);
  // The panel opens in any case, but the report needs the date and moves of a loaded daily stage.
  if (const StageInfo* info = LoadedDaily()) AnalyticsManager::Instance().OpenDailyInfoEvent(info->dateStr, info->stage.move);
}

void DailyPuzzleUI::CloseInfo() {
  if (!isInfoOpen) return;
  isInfoOpen = false;
  if (infoAnim) infoAnim->Play(InfoCloseAnimName);
  AnalyticsManager::Instance().CloseDailyInfoEvent();
}

bool DailyPuzzleUI::AnswerBack(MainUI& ui) {
  if (!IsShow() || !ui.CenterButtons || !ui.CenterButtons->IsStateDaily()) return false;
  // Back from the daily top leads to Basic through the row.
  GamePlayer* g = ui.Game();
  if (g && (g->IsBeforePlay() || g->IsPause() || g->IsFinish())) ui.CenterButtons->MoveToBasic();
  // The key counts as answered even when the game is in none of these states, so it goes no
  // further during play.
  return true;
}

}  // namespace jamgrid::ui
