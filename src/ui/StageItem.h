/*
 * Declares the component for one cell of the grid, with plain pointers to the widgets it draws on
 * and an Init that takes the stage's index, set and asset. A bare copy of those pointers would
 * still refer to the source cell's widgets, so OnCloned receives the map that relates the source's
 * objects to the clone's.
 */
#pragma once
// One stage button of the selection screen's grid: its number, stars and clear marks.
#include <string>
#include <vector>

#include "catalog/GameMode.h"
#include "catalog/StageSet.h"
#include "ui/BaseUI.h"

namespace engine {
class Label;
class RectTransform;
class Button;
}

namespace jamgrid::ui {

class RoundedImage;

class StageItem : public engine::CloneableComponent<StageItem> {
 public:
  static constexpr const char* SHOW_ANIM = "Stage_Button_Show";
  static constexpr const char* HIDE_ANIM = "Stage_Button_Hide";
  static constexpr const char* TO_THEME_ANIM = "Stage_Button_ToTheme";
  engine::Button* button = nullptr;
  engine::Animation* anim = nullptr;
  engine::Animation* effect = nullptr;
  engine::Label* TitleText = nullptr;
  std::vector<engine::SceneObject*> Stars;
  engine::SceneObject* BasicClearObj = nullptr;
  engine::SceneObject* ChallengeClearObj = nullptr;
  RoundedImage* ButtonBackground = nullptr;
  int Idx = 0;
  bool shine = false;

  void Init(bool showStar, int idx, const jamgrid::StageSet& stageSet, const StageAsset& asset);
  void OnEnable() override;
  void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace jamgrid::ui
