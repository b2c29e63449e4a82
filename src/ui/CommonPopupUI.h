#pragma once
// The common message box.
#include <cstdint>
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
  // What the keyboard does: Enter presses the OK button shown, Escape the Cancel one (or the
  // single OK), exactly as a tap on that button would.
  void Confirm();
  void Cancel();
  void Update() override;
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
  uint64_t openedFrame = 0;  // the Enter that opened the box is not its answer
};

}  // namespace jamgrid::ui
