#pragma once
// The title bar with its clip queue.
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

  engine::Animation* anim = nullptr;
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

}  // namespace jamgrid::ui
