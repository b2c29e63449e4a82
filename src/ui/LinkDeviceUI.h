#pragma once
// The panel of the options' "Link another device" row: it shows a code for this account that
// another install can enter (asked for on a press, valid ten minutes, used once), and takes the
// code of another install's account to join it. A joined install loads the shared progress at its
// next start, and the panel says so.
#include <memory>
#include <string>

#include "ui/BaseUI.h"

namespace engine {
class Label;
class TextField;
}

namespace jamgrid::ui {

class MainUI;

class LinkDeviceUI : public BaseUI {
 public:
  // The back key while this screen is open: true if it answered it (see BackKey.h).
  bool AnswerBack(MainUI& ui);
  // What can be typed: the codes' own letters and digits, in either case; spaces and dashes
  // between groups are dropped as typed.
  static char32_t CodeCharacter(char32_t c);
  // The server's codes: 15 characters, shown in three groups of five.
  static constexpr size_t CodeLength = 15;
  static constexpr size_t CodeGroup = 5;
  // "ABCDE FGHJK MNPQR" from "ABCDEFGHJKMNPQR"; anything else as it is.
  static std::string Grouped(const std::string& code);

  engine::Label* Code = nullptr;    // this account's code, once asked for
  engine::Label* Status = nullptr;  // what the last action came to
  engine::TextField* CodeField = nullptr;
  ButtonUI* NewCodeButton = nullptr;
  ButtonUI* JoinButton = nullptr;
  ButtonUI* CloseButton = nullptr;

  void Start() override;
  void ShowAnim() override;
  void HideAnim() override;
  bool IsAnim() const { return isAnim; }
  void OnClickedNewCode();
  void OnClickedJoin();

 private:
  void SetStatus(const std::string& key);
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  bool busy = false;
  bool bound = false;
  bool isAnim = false;
};

}  // namespace jamgrid::ui
