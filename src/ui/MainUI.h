#pragma once
// The root of all screens: holds every screen and widget, decides which are visible in each
// situation (stage top, play, selection, options, results), runs the scheduler that shows and
// hides widgets after delays, and reads the back key (Escape) and the title bar's back button.
#include <optional>
#include <string>
#include <vector>

#include "catalog/StageInfo.h"
#include "online/OnlineScreens.h"
#include "session/GameScreens.h"
#include "ui/BackKey.h"
#include "ui/BackdropWidgets.h"
#include "ui/BaseUI.h"
#include "ui/ScreenLayout.h"

namespace jamgrid {
class GamePlayer;
class ShowRewardAdUI;
struct StageSkin;
}

namespace jamgrid::ui {

class ButtonUI;
class CenterButtonsUI;
class CommonButtonsUI;
class SelectPuzzleUI;
class TitleUI;
class TitleTextUI;
class GameUI;
class BasicUI;
class ChallengeUI;
class CommonPopupUI;
class ReviewPopupUI;
class OptionUI;
class LanguageUI;
class ResultUI;
class SeparatorUI;
class TutorialUI;
class LeftRightUI;
class IndicatorUI;
class CollectionUI;
class GiftUI;
class SkinPurchaseUI;
class CoinUI;
class PresentButtonUI;
class DailyResultUI;
class DailyPuzzleUI;
class DailyUnlockPopupUI;
class LeaderboardUI;
class AchievementUI;
class LinkDeviceUI;

struct UiAnimation {
  UiWidget* ui = nullptr;
  float delay = 0;
  bool isShow = false;
  bool isAnim = false;
};

class MainUI : public jamgrid::MainUI, public GameServiceScreens {
 public:
  void OpenLeaderBoardScreen() override { ShowLeaderBoard(); }
  void OpenAchievementScreen() override { ShowAchievement(); }
  static inline MainUI* Instance = nullptr;

  ButtonUI* RestartButton = nullptr;
  CenterButtonsUI* CenterButtons = nullptr;
  CommonButtonsUI* CommonButtons = nullptr;
  SelectPuzzleUI* SelectPuzzle = nullptr;
  TitleUI* Title = nullptr;
  TitleTextUI* TitleText = nullptr;
  GameUI* Hud = nullptr;
  BasicUI* Basic = nullptr;
  ChallengeUI* Challenge = nullptr;
  CommonPopupUI* Popup = nullptr;
  ReviewPopupUI* ReviewPopup = nullptr;
  OptionUI* Option = nullptr;
  LanguageUI* Language = nullptr;
  ResultUI* Result = nullptr;
  DailyResultUI* DailyResult = nullptr;
  DailyPuzzleUI* DailyPuzzle = nullptr;
  DailyUnlockPopupUI* DailyUnlockPopup = nullptr;
  SeparatorUI* Separator = nullptr;
  TutorialUI* Tutorial = nullptr;
  LeftRightUI* LeftRightArrows = nullptr;
  IndicatorUI* Indicator = nullptr;
  CollectionUI* Collection = nullptr;
  GiftUI* Gift = nullptr;
  SkinPurchaseUI* SkinPurchase = nullptr;
  CoinUI* Coin = nullptr;
  ShowRewardAdUI* ShowRewardAd = nullptr;
  PresentButtonUI* PresentButton = nullptr;
  LeaderboardUI* Leaderboard = nullptr;
  AchievementUI* Achievement = nullptr;
  LinkDeviceUI* LinkDevice = nullptr;

  // What OK on the quit question does; ends the app by default.
  std::function<void()> QuitApplication;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  // The engine frees a scene without its hooks at shutdown: the statics must not outlive this.
  ~MainUI() override;
  void Update() override;

  GamePlayer* Game();
  LeftRightUI* LeftRight() const { return LeftRightArrows; }

  // ---- what the session calls ----
  void Play() override;
  void ShowSelectPuzzleUI(bool openTheme) override;
  void SetSelectClearSetName(const std::string& setName) override;
  void ShowUIs(const StageInfo& info, int delay, bool showTitleText) override;
  void SetModeUI(const StageInfo& info) override;
  void ShowModeUI(const StageInfo& info) override;
  void HideCommonButtons() override;
  void ShowTitleBar(bool animated) override;
  void TitleToGame() override;
  void SetTitle(const std::string& title) override;
  void ShowTitleListButton() override;
  void HideTitleText() override;
  void ShowRestartButton(bool animated) override;
  void ShowResult(const StageInfo& info, int fromStar, int moveCount) override;
  void ShowResultDaily(float clearTime) override;
  void HideForFinish() override;
  void EarnCoins(int previous, int amount) override;
  void HideCoin() override { HideCoinUI(); }
  void ShowChallengeTitle(bool show) override;
  void ShowCommonPopup(const std::string& textKey) override;
  void ShowIndicator(const std::string& textKey) override;
  void HideIndicator() override;
  void HideOption() override;
  void ClearMainUIs() override;
  void HideSeparator() override;
  void HideTitleBar() override;
  void SetCenterInfo(const StageInfo& info) override;

  // ---- the screens' own navigation ----
  void ShowUIs(const StageInfo& info, float delay, bool showTitleText);
  void AddUIAnimation(UiWidget* ui, float delay, bool isShow, bool isAnim);
  const std::vector<UiAnimation>& PendingAnimations() const { return uiAnims; }
  bool IsButtonPossible() const;
  // The day's figures may be reset now: the stage top shows and no play runs.
  bool IsPossibleResetDaily() const;
  bool ShouldPlay();
  void UpdateTitleText();
  void ShowOption();
  // The leaderboard and achievement screens (the trophy and medal buttons, through the game
  // services, which open them only while signed in).
  void ShowLeaderBoard();
  void ShowAchievement();
  // ---- the player's possessions ----
  void ShowCollection();
  void HideCollection();
  void ShowGift();
  void ShowSkinPurchase(const StageSkin& skin);
  void HideSkinPurchase();
  void ShowCoinUI();
  void HideCoinUI();
  void AfterHideScreenUI(float delay);
  void OnClickedRestartButton();
  void OnClickedStageListButton();
  // The back key: the open screens answer it from the top down (BackKeys), else it asks to quit.
  void OnClickedStageBackButton();
  // Back during a measured play: the play pauses and the stage top comes back.
  void PauseToStageTop(const StageInfo& info);
  SceneBackdrop* Backdrop() override { return &blurBackdrop; }
  bool HandlesArrowKeys() const override { return true; }
  // The screens in the order the back key reaches them; BuildScreens fills it.
  BackKeyOrder BackKeys;
  // The stage in the box, if any.
  const StageInfo* Loaded();
  void AskQuit();
  // Leaving a daily puzzle in play: asks first, then keeps the board for later.
  void OnClickedDailyBackButton();
  // The daily top over the stage top: the day's panel instead of the title and the common buttons.
  void ShowDailyPuzzleUI();
  // The selection screen's Daily button: today's puzzle on the daily top.
  void OnClickedSelectPuzzleDailyButton();
  // A tap on the shut daily button: what opens it.
  void ShowDailyLocked();
  void BackToDailyMain();
  float PlayLockTime() const { return playLockTime; }
  // Starts the menu music of a mode when the sound service exists.
  static void PlayUIBGM(GameMode mode);
  // The store keeps nothing this run: the common popup says so once, when the first screen is up.
  static constexpr const char* ErrorStoreUnusableStrKey = "ERROR_STORE_UNUSABLE";
  static constexpr const char* ErrorStoreReadOnlyStrKey = "ERROR_STORE_READ_ONLY";
  void SetStoreNotice(const StoreNotice& notice) { storeNotice = notice; }
  bool StoreNoticePending() const { return storeNotice.kind != StoreNotice::Kind::None; }

 private:
  // No other full screen is showing or moving, and no play or stage animation runs.
  bool FullScreenPossible();
  void ClearForFullScreen();
  void ApplyAnimation(const UiAnimation& a);
  // Whether a full screen or popup may open now (the title bar, the start animation and the
  // other screens are idle); `skinsInsteadOfOptions` tests the skins screen in place of options.
  bool MayOpenScreen(bool skinsInsteadOfOptions);
  void BindPossessions();
  void UnbindPossessions();
  void BackKey();
  void ReportDailyTop(const StageInfo& info);
  void ShowStoreNoticeWhenReady();

  StoreNotice storeNotice;
  BlurBackdrop blurBackdrop;
  GamePlayer* game = nullptr;
  float playLockTime = -1;
  std::vector<UiAnimation> uiAnims;
  bool bound = false;
};

}  // namespace jamgrid::ui
