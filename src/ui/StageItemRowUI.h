/*
 * Declares a component that groups stage buttons under one animation and remembers the stage set
 * and game mode they belong to.
 */
#pragma once
// A row of three stage buttons in the selection screen's grid.
#include <string>
#include <vector>

#include "catalog/GameMode.h"
#include "catalog/StageSet.h"
#include "ui/BaseUI.h"

#include "ui/StageItem.h"

namespace engine {
class Label;
class RectTransform;
class Button;
}

namespace jamgrid::ui {

class StageItemRowUI : public engine::CloneableComponent<StageItemRowUI> {
 public:
  static constexpr const char* SHOW_ANIM = "Stage_ButtonRow_Show";
  static constexpr const char* HIDE_ANIM = "Stage_ButtonRow_Hide";
  static constexpr const char* TO_THEME_ANIM = "Stage_ButtonRow_ToTheme";
  std::vector<StageItem*> stageItems;
  engine::Animation* anim = nullptr;
  // Not owned: the set must stay alive for as long as the row refers to it.
  const StageSet* stageSet = nullptr;
  // Starts at -1, which is no valid index.
  int delIdx = -1;
  GameMode mode = GameMode::Basic;
  void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace jamgrid::ui
