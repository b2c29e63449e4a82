#pragma once
// The screens the play session and the game flow talk to. The screens themselves are built above
// the session; each is a scene component deriving from one of these, and every call here does
// nothing until a screen overrides it, so the play runs (and is tested) without any screen.
#include <string>

#include "catalog/StageInfo.h"
#include "engine/core/Component.h"
#include "scene/SceneBackdrop.h"

namespace jamgrid {

class MainUI : public engine::Component {
 public:
  // The screens' blurred copy of the 3D scene, told when the scene's picture changed (none: no copy).
  virtual SceneBackdrop* Backdrop() { return nullptr; }
  // Whether the screens step through the set with the arrow keys themselves (they step only while
  // their arrows show); otherwise the flow does.
  virtual bool HandlesArrowKeys() const { return false; }
  // Leave the presentation shown before play and start playing the shown stage.
  virtual void Play() {}
  virtual void ShowSelectPuzzleUI(bool /*openSet*/) {}
  // The set the player just finished, remembered by the selection screen.
  virtual void SetSelectClearSetName(const std::string& /*setName*/) {}
  // The stage top: the screen shown over a stage before play.
  virtual void ShowUIs(const StageInfo& /*info*/, int /*delay*/, bool /*showTitleText*/) {}
  virtual void SetModeUI(const StageInfo& /*info*/) {}
  virtual void ShowModeUI(const StageInfo& /*info*/) {}
  virtual void HideCommonButtons() {}
  virtual void ShowTitleBar(bool /*animated*/) {}
  virtual void TitleToGame() {}
  virtual void SetTitle(const std::string& /*title*/) {}
  virtual void ShowTitleListButton() {}
  virtual void HideTitleText() {}
  virtual void ShowRestartButton(bool /*animated*/) {}
  virtual void ShowResult(const StageInfo& /*info*/, int /*fromStar*/, int /*moveCount*/) {}
  virtual void ShowResultDaily(float /*clearTime*/) {}
  virtual void HideForFinish() {}
  virtual void EarnCoins(int /*previous*/, int /*amount*/) {}
  virtual void HideCoin() {}
  virtual void ShowChallengeTitle(bool /*show*/) {}
  // The common message box with the text of a language-table key.
  virtual void ShowCommonPopup(const std::string& /*textKey*/) {}
  // The busy indicator.
  virtual void ShowIndicator(const std::string& /*textKey*/) {}
  virtual void HideIndicator() {}
  virtual void HideOption() {}
  virtual void ClearMainUIs() {}
  virtual void HideSeparator() {}
  virtual void HideTitleBar() {}
  // Centre buttons of the stage top.
  virtual void SetCenterInfo(const StageInfo& /*info*/) {}
};

class GameUI : public engine::Component {
 public:
  virtual void SetupAndShow(const StageInfo& /*info*/) {}
  virtual void RefreshAndShow() {}
  virtual void ShowHint() {}
  virtual void UpdateHintButton() {}
  virtual void UseHint(int /*remainCount*/) {}
  virtual void HideHints() {}
  virtual void SetHintShine(bool /*shine*/) {}
};

class TutorialUI : public engine::Component {
 public:
  virtual bool IsStepCamera() const { return false; }
  virtual void HideStepCamera() {}
  virtual void HideAll() {}
  virtual void ShowStepDrag() {}
  virtual void ShowStepCamera() {}
  virtual void ShowStepBlockMove() {}
  // The tutorial hint now points at the target block (its text then asks to bring it to the goal)
  // or at a block in its way.
  virtual void SetHintedTarget(bool /*target*/) {}
};

}  // namespace jamgrid
