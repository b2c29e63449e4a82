/*
 * Shows the daily puzzle's result card and leads back to the daily top. ShowResult fixes the score
 * and the title against the stored last score, fills the figures, switches the object on and
 * starts the opening sequence. The day's static figures may change later; their events call
 * RefreshFigures while the card is shown. Confirming plays the closing clip, and the card hides
 * itself last.
 */
#include "ui/DailyResultUI.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "online/DailyPuzzleManager.h"
#include "session/FlowServices.h"
#include "ui/GameUI.h"
#include "ui/MainUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

using D = DailyPuzzleManager;

std::string ClearRateText() {
  if (D::ClearCount < 0) return "-";
  // Multiplied before the integer division, which drops the fraction: 1 clear of 3 gives 100 / 3 =
  // 33%. A known count with a total of 0 gives 0%.
  const int rate = D::TotalCount > 0 ? D::ClearCount * 100 / D::TotalCount : 0;
  return std::to_string(rate) + "%";
}

void DailyResultUI::Start() {
  if (bound) return;
  bound = true;
  if (ConfirmButton) ConfirmButton->SetDel([this] { OnClickedConfirm(); });
  for (DailyEvent* e : {&D::RankChanged, &D::TotalCountChanged, &D::ClearCountChanged, &D::WorldAverageChanged})
    subscriptions.emplace_back(e, e->Add([this] {
      if (isShow) RefreshFigures();
    }));
}

void DailyResultUI::OnDestroy() {
  for (auto& [event, id] : subscriptions) static_cast<DailyEvent*>(event)->Remove(id);
  // Emptied so that the second call, from the destructor, removes nothing twice.
  subscriptions.clear();
}

void DailyResultUI::ShowResult(float clearTime) {
  if (MainUI* m = MainUI::Instance; m && m->Hud) m->Hud->HideImmediatly();
  score = D::TimeToScore(clearTime);
  const float size = CompleteTimeText ? CompleteTimeText->FontSize * 5 / 6 : 60;
  SetLabelText(CompleteTimeText, D::ScoreToTimeStr(score, size), false);
  // A lower score is the faster time. An equal score is not a record, and a last score outside 1
  // to the maximum less one counts as none, so the first time is a record.
  newRecord = !(D::LastScore > 0 && D::LastScore < D::DailyPuzzleScoreMax) || score < D::LastScore;
  // Korean and Japanese players see the title in English, as every clear title.
  SetLabelText(TitleText, ClearTitleText(newRecord ? "DAILY_RESULT_NEWRECORD" : "DAILY_RESULT_EXCELLENT"));
  RefreshFigures();
  isShow = true;
  Object().SetActive(true);  // before the task: an inactive object runs none
  Start();
  StartTask(ShowEnum());
}

void DailyResultUI::RefreshFigures() {
  const bool best = D::LastScore > 0 && D::LastScore < D::DailyPuzzleScoreMax;
  SetLabelText(RecordLabel, Text(best ? "DAILY_RESULT_MY_BEST" : "DAILY_RESULT_WORLD_AVERAGE"));
  const int shown = best ? D::LastScore : D::WorldAverage;
  SetLabelText(RecordText, shown > 0 ? D::ScoreToTimeStrSimple(shown) : "-", false);
  SetLabelText(PercentageText, Format(Text("DAILY_TOP_PERCENT"), D::PercentText()), false);
  SetLabelText(WorldRankText, D::Rank > 0 ? std::to_string(D::Rank) : "-", false);
  // Qualified because the label member ClearRateText hides the function of the same name here.
  SetLabelText(ClearRateText, jamgrid::ui::ClearRateText(), false);
}

engine::Task DailyResultUI::ShowEnum() {
  if (ConfirmButton) ConfirmButton->HideImmediatly();
  if (Anim) {
    Anim->Play(ShowAnimName);
    while (Anim->IsPlaying()) co_await engine::NextFrame();
  }
  co_await engine::Seconds(0.2);
  if (Anim) Anim->Play(ChangeAnimName);
  co_await engine::Seconds(1.0);
  if (ConfirmButton) ConfirmButton->ShowAnim();
  FlowServices::Instance().PlayMenuBGM(GameMode::Daily);
}

void DailyResultUI::OnClickedConfirm() {
  if (!isShow) return;
  StartTask(HideEnum());
}

engine::Task DailyResultUI::HideEnum() {
  if (ConfirmButton) ConfirmButton->HideAnim();
  if (Anim) {
    Anim->Play(HideAnimName);
    while (Anim->IsPlaying()) co_await engine::NextFrame();
  }
  isShow = false;
  if (MainUI* m = MainUI::Instance) {
    // The coins earned were shown with the card; on the daily screen the counter would sit on
    // its buttons.
    m->HideCoinUI();
    m->BackToDailyMain();
  }
  // Last, as this task runs on the object being switched off.
  Object().SetActive(false);
}

bool DailyResultUI::AnswerBack(MainUI& ui) {
  if (!IsShow()) return false;
  ui.AskQuit();
  return true;
}

}  // namespace jamgrid::ui
