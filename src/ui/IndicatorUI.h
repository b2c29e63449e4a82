/*
 * Shows and hides a busy sign by switching its own object on and off, with no clip to wait for.
 * IsShow therefore reads the object itself and needs no flag.
 */
#pragma once
// The busy indicator.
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

class IndicatorUI : public engine::Component {
 public:
  engine::Label* DescText = nullptr;
  void SetDesc(const std::string& desc);
  void ShowUI() { Object().SetActive(true); }
  void HideUI() { Object().SetActive(false); }
  bool IsShow() const { return Object().ActiveSelf(); }
  void Update() override;
};

}  // namespace jamgrid::ui
