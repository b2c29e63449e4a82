/*
 * Runs the tutorial as lessons picked by stage index: dragging, then turning the camera, then
 * guided block moves. ZoomedIn opens the lesson of the stage. On the camera stage HoldsBlocks
 * keeps the blocks still while the lesson shows, and Turned uses the same test to decide whether a
 * turn counts towards ending it.
 */
#include "session/TutorialRule.h"

#include <cstdio>

#include "player/UserData.h"
#include "session/GamePlayer.h"
#include "session/GameScreens.h"

namespace jamgrid {

void TutorialRule::Started(GamePlayer& play, const StageInfo& info, bool fresh) {
  auto& a = AnalyticsManager::Instance();
  if (fresh) a.StageStartTutorialEvent(play.Report());
  char number[16];
  // The index counts from zero, so index 0 is reported as "001".
  std::snprintf(number, sizeof number, "%03d", info.StageIdx + 1);
  a.ScreenEventAnalytics("stage_play", info.analyticsKey);
  a.ScreenEventHit("stage", "/" + info.analyticsKey + "/" + number);
}

void TutorialRule::ZoomedIn(GamePlayer& play, const StageInfo& info) {
  TutorialUI* t = play.FindTutorialUI();
  // Past the lessons of dragging and turning, a tutorial stage is guided from its first move.
  if (info.StageIdx > GamePlayer::StepCamearStageIdx) play.TutorialHint();
  // The hint above does not depend on the tutorial screen; only the lesson panels below do.
  if (!t) return;
  if (info.StageIdx == GamePlayer::StepDragStageIdx) t->ShowStepDrag();
  if (info.StageIdx == GamePlayer::StepCamearStageIdx) t->ShowStepCamera();
  if (info.StageIdx > GamePlayer::StepCamearStageIdx) t->ShowStepBlockMove();
}

bool TutorialRule::LocksCamera(const StageInfo& info) const { return info.StageIdx == GamePlayer::StepDragStageIdx; }

bool TutorialRule::HoldsBlocks(const GamePlayer& play, const StageInfo& info) const {
  if (info.StageIdx != GamePlayer::StepCamearStageIdx) return false;
  TutorialUI* t = play.FindTutorialUI();
  return t && t->IsStepCamera();
}

void TutorialRule::Turned(GamePlayer& play, const StageInfo& info, float degrees) {
  if (!HoldsBlocks(play, info)) return;
  play.tutorialCameraMove += degrees;
  // Turns add up across calls: 20, 20 and 5 degrees make 45, which is not yet enough, and a
  // further positive turn ends the lesson.
  if (play.tutorialCameraMove > 45) {
    AnalyticsManager::Instance().DesignEvent("tutorial:stage_002:stage_001");
    if (TutorialUI* t = play.FindTutorialUI()) t->HideStepCamera();
    play.TutorialHint();
  }
}

void TutorialRule::Record(GamePlayer&, StageClear& clear) {
  UserData::Instance().SetTutorialStep(clear.info.StageIdx + 1);
}

void TutorialRule::Report(GamePlayer&, const StageClear& clear) {
  // The cast drops the fraction: 12.9 seconds are reported as 12.
  AnalyticsManager::Instance().StageCompleteTutorialEvent(clear.report, clear.rotateCount, int(clear.clearTime));
}

void TutorialRule::ClearShown(GamePlayer& play, const StageClear& clear) {
  if (TutorialUI* t = play.FindTutorialUI()) t->HideAll();
  ModeRule::ClearShown(play, clear);
}

}  // namespace jamgrid
