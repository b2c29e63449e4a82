#pragma once
// The daily top's panel: today's puzzle with the player's time (or that there is none yet), the
// day's best time, the clear rate and the difficulty. It shows whenever the daily puzzle waits on
// the stage top and follows the day's figures as they arrive.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace jamgrid::ui {

class DailyPuzzleUI : public engine::Component {
 public:
  engine::SceneObject* Panel = nullptr;
  engine::Label* MyTimeText = nullptr;
  engine::Label* FirstRecordText = nullptr;
  engine::Label* ClearRateText = nullptr;
  engine::Label* DifficultyText = nullptr;

  void Start() override;
  void OnDestroy() override;
  void Update() override;
  bool IsShow() const;
  // Writes the figures again (the events call it).
  void Init();

 private:
  std::vector<std::pair<void*, int>> subscriptions;
  bool bound = false;
};

}  // namespace jamgrid::ui
