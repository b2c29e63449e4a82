#pragma once
// The small shared widgets of the screens: the title bar with its clip queue, the title artwork,
// the separator line, the clear mark, the row of common buttons, the message box, the busy
// indicator and the previous / next stage arrows.
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "catalog/StageInfo.h"
#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

class MainUI;

class TitleUI : public BaseUI {
 public:
  static constexpr const char* ShowName = "Title_Show";
  static constexpr const char* HideName = "Title_Hide";
  static constexpr const char* ChangeButton1 = "Title_ChangeButton1";
  static constexpr const char* ChangeButton2 = "Title_ChangeButton2";
  static constexpr const char* ToGameName = "Title_Togame";
  static constexpr const char* FromGameName = "Title_Fromgame";
  static constexpr const char* HideBackName = "Title_HideBack";

  ClipPlayer* anim = nullptr;
  ButtonUI* listButton = nullptr;
  ButtonUI* backButton = nullptr;
  engine::Label* TitleText = nullptr;
  bool isShow = false;
  bool isShowListButton = true;
  bool isShowBackButton() const { return !isShowListButton; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void Update() override;

  bool IsShow() const override { return isShow; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;
  void ShowBackButton();
  void ShowListbutton();
  void ShowTutorialBackButton();
  void HideBackButton();
  void ToGame();
  void FromGame();
  void SetTitle(const std::string& title);
  const std::string& Title() const { return title; }
  bool nowAnim() const;
  // Queues a clip: nothing queued and nothing playing plays it now; the same clip as the one
  // playing (with nothing queued) or as the last queued one is dropped.
  void PlayAnimation(const std::string& name);
  const std::deque<std::string>& Queue() const { return animationStack; }
  // Every clip that started, oldest first (for checks and diagnostics).
  const std::vector<std::string>& Played() const { return played; }

 private:
  void Start(const std::string& name);
  std::deque<std::string> animationStack;
  std::vector<std::string> played;
  std::string title;
  int languageToken = 0;
};

// The game's title artwork: shown at most once per run.
class TitleTextUI : public BaseUI {
 public:
  static inline int showCount = 0;
  void ShowAnim() override;
  void HideAnim() override;
};

class SeparatorUI : public BaseUI {
 public:
  static constexpr const char* SEPARATOR_SHOW = "Separator_Show";
  static constexpr const char* SEPARATOR_HIDE = "Separator_Hide";
  bool isShow = false;
  void Awake() override;
  bool IsShow() const override { return isShow; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;
};

// The clear mark of a Basic stage.
class BasicUI : public BaseUI {
 public:
  engine::SceneObject* ClearIcon = nullptr;
  void SetClear(bool clear);
};

class CommonButtonsUI : public BaseUI {
 public:
  ButtonUI* OptionButton = nullptr;
  ButtonUI* CollectionButton = nullptr;
  ButtonUI* RankingButton = nullptr;
  ButtonUI* StarButton = nullptr;
  ButtonUI* PresentButton = nullptr;
  bool isShow = false;

  void Start() override;
  bool IsShow() const override { return isShow; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;

 private:
  template <class F>
  void Each(F f);
};

using voidDelNoArg = std::function<void()>;

class CommonPopupUI : public BaseUI {
 public:
  static constexpr const char* MessageDailyGiveupStrKey = "MESSAGE_DAILY_GIVEUP";
  static constexpr const char* MessageQuiStrKey = "MESSAGE_QUIT";
  static constexpr const char* ErrorTimeSyncStrKey = "ERROR_FAIL_SYNC_TIME";
  static constexpr const char* ErrorFailSendRecordStrKey = "ERROR_FAIL_SEND_RECORD";
  static constexpr const char* ErrorFailSendUpdaterankStrKey = "ERROR_FAIL_SEND_UPDATERANK";
  static constexpr const char* ErrorDailyPlayedStrKey = "ERROR_DAILY_PLAYED";

  ButtonUI* OKButton = nullptr;
  ButtonUI* CancelButton = nullptr;
  ButtonUI* SingleOKButton = nullptr;
  engine::Label* DescText = nullptr;

  void Start() override;
  bool IsShow() const override { return Object().ActiveSelf(); }
  void ShowPopup(const std::string& desc);
  void ShowPopup(const std::string& desc, voidDelNoArg okDel, voidDelNoArg cancelDel);
  void ClosePopup();
  bool HasCancelDel() const { return static_cast<bool>(cancelDel); }
  bool LeftRightHidden() const { return leftRightShow; }
  const std::string& Desc() const { return desc; }

 private:
  void Open();
  void Bind();
  voidDelNoArg okDel, cancelDel;
  bool leftRightShow = false;
  bool bound = false;
  std::string desc;
};

class IndicatorUI : public engine::Component {
 public:
  engine::Label* DescText = nullptr;
  void SetDesc(const std::string& desc);
  void ShowUI() { Object().SetActive(true); }
  void HideUI() { Object().SetActive(false); }
  bool IsShow() const { return Object().ActiveSelf(); }
  void Update() override;
};

// The previous / next stage arrows of the stage top.
class LeftRightUI : public BaseUI {
 public:
  ClipPlayer* anim = nullptr;
  ButtonUI* LeftObj = nullptr;
  ButtonUI* RightObj = nullptr;
  ClipPlayer* LeftClickAnim = nullptr;
  ClipPlayer* RightClickAnim = nullptr;
  bool isShow = false;

  void Start() override;
  void Update() override;
  bool IsShow() const override { return isShow; }
  void ShowAnim() override;
  void HideAnim() override;
  void ShowImmediatly() override;
  void HideImmediatly() override;
  void Init(const std::optional<StageInfo>& info);
  void OnClickedLeftButton();
  void OnClickedRightButton();
  bool LeftShown() const;
  bool RightShown() const;

 private:
  bool bound = false;
};

}  // namespace jamgrid::ui
