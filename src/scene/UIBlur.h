#pragma once
// The screens' blurred backdrop of the 3D scene. The scene only says when it must be redrawn; the
// screens install the hook. Without screens nothing happens.
#include <functional>

namespace jamgrid {

struct UIBlur {
  static inline std::function<void()> OnNeedUpdate;
  static inline int NeedUpdateCount = 0;
  static void NeedUpdate() {
    ++NeedUpdateCount;
    if (OnNeedUpdate) OnNeedUpdate();
  }
};

}  // namespace jamgrid
