#pragma once
// The daily top's panel: the player's time, world rank and place for today (or that there is no
// time yet), the world average, how long until the next puzzle, and a fold-out information panel
// with the world average, the day's best time, the clear rate and the difficulty. It follows the
// day's figures as the leaderboard answers.
#include <string>
#include <utility>
#include <vector>

#include "ui/BaseUI.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace jamgrid::ui {

class MainUI;

class DailyPuzzleUI : public BaseUI {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  static constexpr const char* InfoOpenAnimName = "DailyInfo_Open";
  static constexpr const char* InfoCloseAnimName = "DailyInfo_Close";

  engine::Label* WorldAverageTimeText = nullptr;
  engine::Label* InfoWorldAverageTimeText = nullptr;
  engine::Label* InfoFirstRecordText = nullptr;
  engine::Label* InfoDifficultyText = nullptr;
  engine::Label* InfoClearRateText = nullptr;
  engine::Label* PercentageText = nullptr;
  engine::Label* WorldRankText = nullptr;
  engine::Label* TimeText = nullptr;
  engine::Label* NextPuzzleText = nullptr;  // "Next puzzle in 5:04:10", from the trusted clock
  engine::SceneObject* NoRecordObj = nullptr;
  // The text of NoRecordObj: no time yet today, or that the day's figures could not be loaded.
  engine::Label* NoRecordText = nullptr;
  engine::SceneObject* RecordObj = nullptr;
  engine::Animation* infoAnim = nullptr;
  ButtonUI* InfoButton = nullptr;

  void Start() override;
  // The engine frees a scene without its hooks at shutdown: the day's events must not outlive the widget.
  ~DailyPuzzleUI() override { OnDestroy(); }
  void OnDestroy() override;
  void Update() override;
  static constexpr const char* NoRecordStrKey = "DAILY_NO_RECORD";
  static constexpr const char* LoadFailedStrKey = "DAILY_TOP_LOAD_FAILED";
  // Refreshes every figure and folds the information panel without its clip.
  void Init();
  void OnClickedDailyInfoButton();
  bool IsInfoOpen() const { return isInfoOpen; }
  // Seconds until the next daily puzzle by the trusted clock; -1 without it.
  static long long SecondsToNextPuzzle();
  // "H:MM:SS".
  static std::string CountDownText(long long seconds);

 private:
  void UpdateRank();
  void UpdatePercent();
  void UpdateWorldAverage();
  void UpdateFirstScore();
  void UpdateScore();
  void UpdateClearRate();
  void UpdateDifficulty();
  void UpdateCountDown();
  void OpenInfo();
  void CloseInfo();

  bool isInfoOpen = false;
  bool bound = false;
  long long shownSeconds = -2;
  std::vector<std::pair<void*, int>> subscriptions;
};

}  // namespace jamgrid::ui
