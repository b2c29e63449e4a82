#pragma once
// The daily puzzle's result card: the clear time, the previous best or the world average, the
// place in percent, the world rank and the clear rate of the day. Its confirm button goes back
// to the daily top.
#include "engine/core/Component.h"
#include "ui/BaseUI.h"
#include "engine/anim/Animation.h"
#include "engine/ui/Canvas.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

class MainUI;

class DailyResultUI : public engine::Component {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  static constexpr const char* ShowAnimName = "Daily_Result_Show";
  static constexpr const char* ChangeAnimName = "Daily_Result_Change";
  static constexpr const char* HideAnimName = "Daily_Result_Hide";

  engine::Animation* Anim = nullptr;
  engine::Label* TitleText = nullptr;
  engine::Label* CompleteTimeText = nullptr;
  engine::Label* RecordLabel = nullptr;  // "My Best" or "World Average"
  engine::Label* RecordText = nullptr;
  engine::Label* PercentageText = nullptr;
  engine::Label* WorldRankText = nullptr;
  engine::Label* ClearRateText = nullptr;
  ButtonUI* ConfirmButton = nullptr;

  void Start() override;
  // The engine frees a scene without its hooks at shutdown: the day's events must not outlive the widget.
  ~DailyResultUI() override { OnDestroy(); }
  void OnDestroy() override;
  void ShowResult(float clearTime);
  bool IsShow() const { return isShow; }
  bool IsNewRecord() const { return newRecord; }
  int Score() const { return score; }  // the card's score of the clear time
  void OnClickedConfirm();

 private:
  engine::Task ShowEnum();
  engine::Task HideEnum();
  // The figures that may still arrive after the card opened.
  void RefreshFigures();
  int score = 0;
  bool isShow = false;
  bool newRecord = false;
  bool bound = false;
  std::vector<std::pair<void*, int>> subscriptions;
};

// The day's clear rate as the daily screens write it: "-" until the count is known.
std::string ClearRateText();

}  // namespace jamgrid::ui
