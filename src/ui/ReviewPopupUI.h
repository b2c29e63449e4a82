#pragma once
// The rate-the-game dialog: a title, a message and three answers (rate now, no thanks, later),
// plus a close button; closing it, or the back key, is a dismissal. "Rate" opens the store page.
// While it lives it is the dialog the review prompt shows.
#include <functional>

#include "services/ReviewPopupManager.h"
#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

class ReviewPopupUI : public BaseUI {
 public:
  engine::Label* TitleText = nullptr;
  engine::Label* BodyText = nullptr;
  ButtonUI* OkButton = nullptr;
  ButtonUI* NoButton = nullptr;
  ButtonUI* LaterButton = nullptr;
  ButtonUI* CloseButton = nullptr;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Show(const ReviewPopupManager::Dialog& dialog, std::function<void(ReviewPopupManager::Answer)> answered);
  // Closes it as the player's answer.
  void Close(ReviewPopupManager::Answer answer);
  const ReviewPopupManager::Dialog& Shown() const { return dialog; }

 private:
  void Bind();
  bool bound = false;
  ReviewPopupManager::Dialog dialog;
  std::function<void(ReviewPopupManager::Answer)> answered;
};

}  // namespace jamgrid::ui
