#pragma once
// Theme and stage selection: a scrolling column of theme items, one per stage set; tapping a theme
// unfolds a panel of its stages in rows of three, grouped by skin with spacers between groups;
// tapping a stage loads it. A toggle switches between Basic and Challenge mode.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/GameMode.h"
#include "catalog/StagePanel.h"
#include "catalog/StageSet.h"
#include "ui/BaseUI.h"
#include "ui/StageItem.h"
#include "ui/StageItemRowUI.h"
#include "ui/ThemeItem.h"
#include "engine/anim/Curve.h"

namespace engine {
class Label;
class RectTransform;
class ScrollView;
class Button;
}

namespace jamgrid::ui {

class MainUI;

class RoundedImage;

class SelectPuzzleUI : public BaseUI {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  enum class AnimState { Hide = 0, Showing = 1, Show = 2, Hiding = 3, ToStage = 4, FromStage = 5 };
  static constexpr int stageRowMax = STAGE_PANEL_ROW_MAX;
  static constexpr int spaceMax = STAGE_PANEL_SPACER_MAX;
  static inline std::string clearSetName;
  static constexpr const char* BASIC_MODE_TITLE = "SELECT_PUZZLE_BASIC_MODE";
  static constexpr const char* CHALLENGE_MODE_TITLE = "SELECT_PUZZLE_CHALLENGE_MODE";
  static constexpr const char* EarthShownName = "THE EARTH";

  engine::SceneObject* ThemeButtonSample = nullptr;
  engine::Animation* anim = nullptr;
  engine::ScrollView* scrollRect = nullptr;
  engine::RectTransform* ViewPort = nullptr;
  engine::RectTransform* Content = nullptr;
  engine::Label* TitleText = nullptr;
  engine::SceneObject* TitleIconBasic = nullptr;
  engine::SceneObject* TitleIconChallenge = nullptr;
  ButtonUI* ModeToggleButton = nullptr;
  engine::Label* ModeToggleText = nullptr;
  engine::SceneObject* ChallengePuzzleButtonYet = nullptr;
  // Today's puzzle, or its locked form with the clears it needs while it is still shut.
  ButtonUI* DailyPuzzleButton = nullptr;
  ButtonUI* DailyLockButton = nullptr;
  engine::SceneObject* DailyPuzzleButtonYet = nullptr;
  engine::Label* DailyOpenConditinoText = nullptr;
  engine::SceneObject* stageRowSample = nullptr;
  engine::SceneObject* spaceSample = nullptr;
  engine::RectTransform* StagesParent = nullptr;
  engine::Curve<float> OpenCurve, CloseCurve, OpenButtonMoveCurve, CloseButtonMoveCurve;
  float themeHeight = 220;
  float rowSize = 130;
  float spaceSize = 60;
  float topPadding = 40, bottomPadding = 60, spacing = 24;

  void Awake() override;
  void Start() override;
  bool IsShow() const override { return isShow; }
  bool IsAnim() const { return isAnim; }
  void ShowAnim() override {}
  void HideAnim() override { HideUI(); }

  void ShowUI(GameMode mode, bool isTuto, const jamgrid::StageSet* stageSet);
  void HideUI();
  void UpdateData();
  void ChangeMode(GameMode mode);
  const jamgrid::StageSet* OpenSet() const { return stageSet; }
  GameMode Mode() const { return mode; }
  AnimState GetAnimState() const { return animState; }
  int TutorialStep() const { return tutorialStep; }

  void OnClickedThemeButton(ThemeItem* item);
  void OnClickedStageItem(StageItem* item);
  void OnClickedModeToggle();

  const std::vector<ThemeItem*>& ThemeButtons() const { return themeButtons; }
  const std::vector<StageItemRowUI*>& Rows() const { return buttonRows; }
  const std::vector<engine::SceneObject*>& Spaces() const { return spaces; }
  float PanelHeight() const;
  // Rows and spacers laid out for a set: returns the row count and, per spacer, the row it follows.
  struct PanelPlan {
    int rowCount = 0;
    std::vector<int> spacerAfterRow;
  };
  static PanelPlan PlanPanel(int stageCount, int skinRepeatCount);

 private:
  void SetMode(GameMode mode);
  void BuildList();
  void BuildPool();
  void Relayout();
  ThemeItem* FindItem(const jamgrid::StageSet* set) const;
  float ThemeY(int index) const;
  void ScrollTo(float y);
  void CloseImmediately();
  void LayoutRows(const jamgrid::StageSet& set);
  engine::Task ShowTask();
  engine::Task HideTask();
  engine::Task ShowStages(const jamgrid::StageSet* set, int index);
  engine::Task CloseStages(float delay);
  engine::Task Scroll(const engine::Curve<float>* curve, float target);
  engine::Task ShowThemes(bool show, int from, int to, float total);

  GameMode mode = GameMode::Basic;
  std::vector<ThemeItem*> themeButtons;
  std::vector<StageItemRowUI*> buttonRows;
  std::vector<engine::SceneObject*> spaces;
  const jamgrid::StageSet* stageSet = nullptr;
  int openIndex = -1;
  float panelHeight = 0;
  bool isInit = false, stageInit = false;
  bool isShow = false, isAnim = false;
  AnimState animState = AnimState::Hide;
  bool isTuto = false;
  int tutorialStep = 0;
};

}  // namespace jamgrid::ui
