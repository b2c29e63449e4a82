/*
 * Declares one list entry that shows a stage set, with plain pointers to its labels, progress bars
 * and animations. Init takes the set to display, and Fold takes the open state plus a flag for
 * changing it immediately.
 */
#pragma once
// One theme (stage set) of the selection screen's list: its name, difficulty, progress and fold.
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

class ThemeItem : public engine::CloneableComponent<ThemeItem> {
 public:
  static constexpr const char* foldAnimName = "Wedge_Rotate";
  // Has two slots for Format: "3" and "10" give "3 / 10".
  static constexpr const char* ProgressTextFormat = "{0} / {1}";
  static constexpr float BasicProgressWidthMin = 30;
  static constexpr float BasicProgressWidthMax = 1262;
  engine::Label* NameText = nullptr;
  RoundedImage* BackgroundImage = nullptr;
  RoundedImage* BasicProgressImage = nullptr;
  engine::RectTransform* BasicProgress = nullptr;
  engine::SceneObject* ChallengeProgressObj = nullptr;
  engine::Label* ChallengeProgressText = nullptr;
  engine::SceneObject* glowObj = nullptr;
  engine::Animation* anim = nullptr;
  engine::Animation* effect = nullptr;
  engine::Label* ProgressText = nullptr;
  engine::Label* DifficultyText = nullptr;
  engine::Animation* FoldAnim = nullptr;
  engine::Button* button = nullptr;
  bool HasSet = false;
  std::string Key;
  // Starts at the constant maximum but is kept per item, so one entry's full bar width can differ
  // from another's.
  float basicBarWidthMax = BasicProgressWidthMax;

  void Init(bool showStar, const StageSet& set);
  void Fold(bool open, bool immediately);
  void OnCloned(const engine::CloneMap& map) override;
};

}  // namespace jamgrid::ui
