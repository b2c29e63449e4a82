// The selection screen's stage grid: the stage items, their rows and the panel plan.
#include "ui/SelectPuzzleUI.h"

#include <algorithm>
#include <cmath>

#include "catalog/StageInfo.h"
#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Log.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Widgets.h"
#include "player/UserData.h"
#include "session/GameManager.h"
#include "session/FlowServices.h"
#include "ui/CloneRemap.h"
#include "ui/RoundedImage.h"
#include "ui/UITextLanguage.h"
#include "ui/SelectPuzzleParts.h"
#include "scene/ModelVectors.h"

namespace jamgrid::ui {

namespace {


}  // namespace

// Fills one grid cell from the saved progress. It is called both when a panel is laid out and when
// UpdateData refreshes an open one, so it sets each mark on or off instead of assuming a fresh
// cell.
void StageItem::Init(bool showStar, int idx, const jamgrid::StageSet& set, const StageAsset& asset) {
  Idx = idx;
  SetLabelText(TitleText, std::to_string(idx + 1), false);
  const bool cleared = UserData::HasInstance() && UserData::Instance().GetBasicClear(asset.name);
  // Zero stars outside the star mode, without user data or a StageManager, or when no move count
  // above zero is stored.
  const int stars = [&] {
    if (!showStar || !UserData::HasInstance()) return 0;
    const int move = UserData::Instance().GetChallengeMove(asset.name);
    const StageManager* sm = StageManager::Instance();
    return move > 0 && sm ? sm->GetStar(asset.name, move) : 0;
  }();
  for (size_t i = 0; i < Stars.size(); ++i) Stars[i]->SetActive(showStar && static_cast<int>(i) < stars);
  if (engine::SceneObject* starRow = Stars.empty() ? nullptr : Stars[0]->Parent()) starRow->SetActive(showStar);
  // The two marks exclude each other: in star mode a Basic clear is not shown, even if the stage
  // has one.
  if (BasicClearObj) BasicClearObj->SetActive(cleared && !showStar);
  if (ChallengeClearObj) ChallengeClearObj->SetActive(showStar && stars > 0);
  if (ButtonBackground) {
    const bool colored = showStar ? stars > 0 : cleared;
    if (colored) {
      // Whole rows only, and at least one to keep the division valid. Cells of a row share a tint:
      // row 1 of 4 gives (1 + 0.5) / 4 = 0.375 between the set's colours. A partly filled last row
      // can exceed 1, as row 2 with two whole rows gives 1.25, hence the clamp.
      const int rowsInSet = std::max(1, static_cast<int>(set.stages.size()) / StageManager::StageInRow);
      const float f = std::clamp((static_cast<float>(idx / StageManager::StageInRow) + 0.5f) / rowsInSet, 0.0f, 1.0f);
      const glm::vec4 c = Mix(ToVec(set.ThemeUILeftColor), ToVec(set.ThemeUIRightColor), f) * 0.9f + WHITE * 0.1f;
      ButtonBackground->SetColors(c, c * glm::vec4(0.85f, 0.85f, 0.85f, 1));
      if (TitleText) TitleText->Color = WHITE;
    } else {
      // Nearly opaque: a stage not yet cleared is still open to play, and the box behind the list
      // must not show through its number.
      ButtonBackground->SetColors(glm::vec4(1, 1, 1, 0.9f), glm::vec4(0.93f, 0.94f, 0.98f, 0.88f));
      if (TitleText) TitleText->Color = glm::vec4(0.16f, 0.18f, 0.26f, 1);
    }
  }
  if (button) button->Interactable = true;
}

// A clone starts with pointers into the sample it was copied from, and BuildPool destroys that
// sample. A new pointer field to a part of the item has to be remapped here as well.
void StageItem::OnCloned(const engine::CloneMap& map) {
  Remap(button, map);
  Remap(anim, map);
  Remap(effect, map);
  Remap(TitleText, map);
  RemapAll(Stars, map);
  Remap(BasicClearObj, map);
  Remap(ChallengeClearObj, map);
  Remap(ButtonBackground, map);
}

void StageItemRowUI::OnCloned(const engine::CloneMap& map) {
  RemapAll(stageItems, map);
  Remap(anim, map);
}

void StageItem::OnEnable() {
  if (!shine || !effect) return;
  // Cleared before the task starts, so enabling the item again does not repeat the shine.
  shine = false;
  // The item is passed as a parameter because a coroutine keeps its parameters in its own frame,
  // while captures would belong to the temporary lambda, gone after the first wait.
  StartTask([](StageItem* self) -> engine::Task {
    co_await WaitClip(self->anim);
    self->effect->Play("Stage_ButtonEffect_Shine");
  }(this));
}

// Wraps PlanStagePanel and logs when rows or spacers had to be cut; the shortened plan is still
// returned and used.
SelectPuzzleUI::PanelPlan SelectPuzzleUI::PlanPanel(int stageCount, int skinRepeatCount) {
  const StagePanelPlan p = PlanStagePanel(stageCount, skinRepeatCount);
  if (p.rowsCut) engine::Log::Error("invalid row count");
  if (p.spacersCut) engine::Log::Error("invalid space idx");
  PanelPlan plan;
  plan.rowCount = p.rowCount;
  plan.spacerAfterRow = p.spacerAfterRow;
  return plan;
}

float SelectPuzzleUI::PanelHeight() const { return panelHeight; }

// Places the pooled rows and spacers for a set and leaves the total in panelHeight. Rows of 200
// with a spacer of 60 after row 0 sit at -20, -280 and -480, and three rows make 680 + 50 = 730.
// Rows left active by a larger set are not hidden here, so CloseImmediately must run first. Rows
// keep a pointer to the set, which must outlive them.
void SelectPuzzleUI::LayoutRows(const jamgrid::StageSet& set) {
  const PanelPlan plan = PlanPanel(static_cast<int>(set.stages.size()), set.skinRepeatCount);
  float y = 20;
  size_t spacer = 0;
  const bool star = ModeOf(mode).stars;
  for (int r = 0; r < plan.rowCount && r < static_cast<int>(buttonRows.size()); ++r) {
    StageItemRowUI* row = buttonRows[static_cast<size_t>(r)];
    row->Object().SetActive(true);
    row->stageSet = &set;
    row->delIdx = r * StageManager::StageInRow;
    row->mode = mode;
    if (auto* rt = RectOf(&row->Object())) rt->AnchoredPosition.y = -y;
    y += rowSize;
    for (size_t k = 0; k < row->stageItems.size(); ++k) {
      StageItem* item = row->stageItems[k];
      const int idx = r * StageManager::StageInRow + static_cast<int>(k);
      // The last row may be partly filled; cells past the final stage are switched off.
      const bool present = idx < static_cast<int>(set.stages.size());
      item->Object().SetActive(present);
      if (present) item->Init(star, idx, set, set.stages[static_cast<size_t>(idx)]);
      item->shine = isTuto && set.shownName == EarthShownName && idx == 0;
      if (item->shine && item->effect) {
        item->shine = false;
        item->effect->Play("Stage_ButtonEffect_Shine");
      }
    }
    // Holds the row in the first pose of its show clip until ShowStages plays it.
    if (row->anim) row->anim->Sample(StageItemRowUI::SHOW_ANIM, 0);
    // One cursor walks the spacer list, so spacerAfterRow has to be in ascending row order; an
    // earlier row listed late would block those after it.
    if (spacer < plan.spacerAfterRow.size() && plan.spacerAfterRow[spacer] == r && spacer < spaces.size()) {
      spaces[spacer]->SetActive(true);
      if (auto* rt = RectOf(spaces[spacer])) rt->AnchoredPosition.y = -y;
      y += spaceSize;
      ++spacer;
    }
  }
  panelHeight = y + 50;
}

// Starts the tapped stage and hides the screen. Taps are dropped while a panel animates. If the
// stage info cannot be made or there is no GameManager, the screen stays open and no tutorial
// progress is recorded.
void SelectPuzzleUI::OnClickedStageItem(StageItem* item) {
  if (isAnim || !item || !stageSet) return;
  if (item->effect) item->effect->Play("Stage_ButtonEffect_Click");
  PlayButtonSound(ButtonSound::OK);
  std::optional<StageInfo> info = StageInfo::CreateStageInfo(mode, stageSet, item->Idx);
  GameManager* gm = GameManager::Instance;
  if (!info || !gm) return;
  if (isTuto) {
    // The first stage of this set advances the tutorial step; a tutorial pick of any stage reports
    // completion.
    if (stageSet->shownName == EarthShownName && item->Idx == 0) {
      AnalyticsManager::Instance().DesignEvent("tutorial:stage_003:stage_002");
      tutorialStep = 2;
    }
    AnalyticsManager::Instance().DesignEvent("tutorial:stage_003:complete");
  }
  gm->SelectStage(info);
  HideUI();
}

}  // namespace jamgrid::ui
