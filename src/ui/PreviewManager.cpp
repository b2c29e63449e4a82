/*
 * Marks its object in Awake to outlive scene loads, then resets the preview in Start, passing over
 * widgets left unset.
 */
#include "ui/PreviewManager.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "ui/BaseUI.h"

namespace jamgrid::ui {

void PreviewManager::Awake() { Object().SetDontDestroyOnLoad(true); }

void PreviewManager::Start() {
  IsPreview = false;
  if (PreviewButton) PreviewButton->HideImmediatly();
  if (PreviewText) PreviewText->Object().SetActive(false);
}

}  // namespace jamgrid::ui
