/*
 * Clamps the fill to 0..1 and uses it as the mask's top anchor, so 0.25 opens the lowest quarter.
 */
#include "ui/FilledImage.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

namespace jamgrid::ui {

void FilledImage::SetFill(float amount) {
  fill = std::clamp(amount, 0.0f, 1.0f);
  if (!mask) return;
  mask->AnchorMin = {0, 0};
  mask->AnchorMax = {1, fill};
  mask->SizeDelta = {0, 0};
  mask->AnchoredPosition = {0, 0};
}

}  // namespace jamgrid::ui
