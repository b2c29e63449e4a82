#include "ui/DailyPuzzleUI.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "online/DailyPuzzleManager.h"
#include "session/GamePlayer.h"
#include "ui/CenterButtonsUI.h"
#include "ui/DailyResultUI.h"
#include "ui/GameUI.h"
#include "ui/MainUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

using D = DailyPuzzleManager;

void DailyPuzzleUI::Start() {
  if (bound) return;
  bound = true;
  for (DailyEvent* e : {&D::ScoreChanged, &D::FirstScoreChanged, &D::ClearCountChanged, &D::TotalCountChanged})
    subscriptions.emplace_back(e, e->Add([this] { Init(); }));
  Init();
}

void DailyPuzzleUI::OnDestroy() {
  for (auto& [event, id] : subscriptions) static_cast<DailyEvent*>(event)->Remove(id);
  subscriptions.clear();
}

bool DailyPuzzleUI::IsShow() const { return Panel && Panel->ActiveSelf(); }

void DailyPuzzleUI::Init() {
  const bool timed = D::Score > 0 && D::Score < D::DailyPuzzleScoreMax;
  SetLabelText(MyTimeText, timed ? D::ScoreToTimeStrSimple(D::Score) : Text("DAILY_NO_RECORD"));
  const bool first = D::FirstScore > 0 && D::FirstScore < D::DailyPuzzleScoreMax;
  SetLabelText(FirstRecordText, first ? D::ScoreToTimeStrSimple(D::FirstScore) : "-", false);
  SetLabelText(ClearRateText, jamgrid::ui::ClearRateText(), false);
  MainUI* m = MainUI::Instance;
  GamePlayer* g = m ? m->Game() : nullptr;
  const StageInfo* info = g ? g->GetStageInfo() : nullptr;
  // Grades 0..4 read as 1 to 5 out of 5.
  const bool daily = info && info->mode == GameMode::Daily;
  SetLabelText(DifficultyText, daily ? std::to_string(D::GetDifficulty(info->stage.move) + 1) + " / 5" : "-", false);
}

void DailyPuzzleUI::Update() {
  MainUI* m = MainUI::Instance;
  GamePlayer* g = m ? m->Game() : nullptr;
  const StageInfo* info = g ? g->GetStageInfo() : nullptr;
  // On the daily top: the daily stage is shown with the centre buttons and nothing is played.
  const bool show = info && info->mode == GameMode::Daily && m->CenterButtons && m->CenterButtons->IsShow() &&
                    !(m->Hud && m->Hud->IsShow()) && !(m->DailyResult && m->DailyResult->IsShow());
  if (Panel && Panel->ActiveSelf() != show) {
    Panel->SetActive(show);
    if (show) Init();
  }
}

}  // namespace jamgrid::ui
