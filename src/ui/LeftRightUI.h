/*
 * Declares the pair of arrows that step to the previous and next stage, with a show state for the
 * pair and a separate visibility for each arrow.
 */
#pragma once
// The previous / next stage arrows.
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

// The previous / next stage arrows of the stage top.
class LeftRightUI : public BaseUI {
 public:
  engine::Animation* anim = nullptr;
  ButtonUI* LeftObj = nullptr;
  ButtonUI* RightObj = nullptr;
  engine::Animation* LeftClickAnim = nullptr;
  engine::Animation* RightClickAnim = nullptr;
  // The wanted state of the pair. It turns false when hiding begins, before the object goes
  // inactive.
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
  // True when the arrow's own object is active, whatever isShow says; the keys need both.
  bool LeftShown() const;
  bool RightShown() const;

 private:
  bool bound = false;
};

}  // namespace jamgrid::ui
