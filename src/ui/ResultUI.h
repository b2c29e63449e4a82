#pragma once
// The result screen over a cleared box: the clear title, in Challenge mode the moves against the
// best and the stars won one by one, then the restart and next buttons; after a tutorial stage
// only a next button.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/StageInfo.h"
#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

class MainUI;

class ResultUI : public engine::Component {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  static constexpr const char* DefaultClearKey = "RESULT_EXCELLENT";
  static constexpr const char* challengeGeniusClearKey = "RESULT_GENIUS";
  static constexpr const char* basicClearKeys[7] = {"RESULT_GENIUS_1", "RESULT_GENIUS_2", "RESULT_GENIUS_3",
                                                    "RESULT_GENIUS_4", "RESULT_GENIUS_5", "RESULT_GENIUS_6",
                                                    "RESULT_GENIUS_7"};
  static constexpr const char* NextPuzzleKey = "RESULT_NEXT_PUZZLE";
  static constexpr const char* NextThemeKey = "RESULT_NEXT_THEME";
  // Raised whenever the result starts hiding.
  static inline std::function<void()> onHide;
  using ShowButtons = std::function<void()>;
  using ResultCallback = std::function<void(ShowButtons)>;

  ButtonUI* TutoNextButton = nullptr;
  ButtonUI* RestartButton = nullptr;
  ButtonUI* NextButton = nullptr;
  engine::Animation* ClearUI = nullptr;  // the clear banner
  engine::Label* ClearText = nullptr;
  engine::Label* TextNext = nullptr;
  engine::SceneObject* TextChallenge = nullptr;
  engine::Label* MoveText = nullptr;
  engine::Label* PerfectMoveText = nullptr;
  std::vector<engine::Animation*> StarAnims;
  engine::Animation* AllStarAnim = nullptr;
  bool IsTuto = false;
  bool IsBasic = false;
  // Uniform integer in [lo, hi]; the platform's random source by default.
  std::function<int(int, int)> Random;

  void Start() override;
  void OnDestroy() override;

  void ShowResult(const StageInfo& info, int fromStar, int moveCount, ResultCallback callback);
  void ShowAnimEnum(const StageInfo& info, float delay);
  void HideAnim();
  bool IsShow() const;
  bool IsAnim() const { return isAnim; }
  const std::string& ClearTitleKey() const { return clearKey; }
  int CurrentGeniusIdx() const { return currentGeniusIdx; }
  bool NextTheme() const { return nextTheme; }
  // Stars revealed so far in the running Challenge result.
  int StarsShown() const;

 private:
  engine::Task BasicTask(StageInfo info, ResultCallback callback);
  engine::Task ChallengeTask(StageInfo info, int moveCount, ResultCallback callback);
  engine::Task HideTask(bool tutorialOrBasic);
  engine::Task ShowAnimEnumTask(StageInfo info, float delay);
  void Buttons(const StageInfo& info, ResultCallback callback);
  void ShowButtonsNow(const StageInfo& info);
  void GetStar(int idx);
  void SetTitleKey(const std::string& key);
  void RefreshTexts();
  void OnClickedRestart();
  void OnClickedNext();
  void OnClickedTutoNext();
  void ActivateBanner();

  bool isAnim = false;
  bool nextTheme = false;
  bool genius = false;
  bool lastClearShow = false;
  bool saved = false;
  bool processNow = false;
  int currentGeniusIdx = -1;
  std::string stageName;
  std::string clearKey;
  std::optional<StageInfo> shownInfo;
  int languageToken = 0;
  bool bound = false;
};

}  // namespace jamgrid::ui
