#pragma once
// The daily play's clock over the board: the time so far. The HUD writes it; it has no behaviour
// of its own.
#include "ui/BaseUI.h"

namespace engine {
class Label;
}

namespace jamgrid::ui {

class DailyClearUI : public BaseUI {
 public:
  engine::Label* TimeText = nullptr;
};

}  // namespace jamgrid::ui
