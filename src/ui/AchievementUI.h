#pragma once
// The achievements screen: every achievement of the game in its order, with its name in the
// current language and the player's progress, read from the game-services server each time it
// opens.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/GameServiceManager.h"
#include "ui/BaseUI.h"

namespace engine {
class Label;
class RectTransform;
class ScrollView;
}

namespace jamgrid::ui {

class MainUI;

class AchievementUI : public BaseUI {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  struct Row {
    engine::SceneObject* Root = nullptr;
    engine::Label* Name = nullptr;
    engine::Label* Percent = nullptr;
    engine::RectTransform* Bar = nullptr;  // stretched from the left to the progress
    engine::SceneObject* Check = nullptr;  // shown once unlocked
  };
  // The stages (or stars) done on this device toward a set's achievement, "3 / 30"; "" for
  // the others.
  static std::string LocalProgress(const std::string& achievementId);
  std::vector<Row> Rows;  // one per achievement, in the game's order
  engine::Label* Summary = nullptr;  // how many are unlocked, or loading / unavailable
  engine::ScrollView* List = nullptr;

  // The table key of an achievement's name and its argument (a stage set's title key, or "").
  struct NameText {
    std::string Key;
    std::string SetKey;
  };
  static NameText NameOf(const std::string& constantName);
  // The name as the player reads it in the current language.
  static std::string DisplayName(const std::string& constantName);

  bool IsAnim() const { return isAnim; }
  void ShowAnim() override;
  void HideAnim() override;
  void Refresh();
  void ShowProgress(const std::vector<AchievementView>& list);
  void ShowUnavailable();

 private:
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  int request = 0;
  bool isAnim = false;
};

}  // namespace jamgrid::ui
