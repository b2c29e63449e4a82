/*
 * Switches the clear mark of a Basic stage on or off, and does nothing when no icon is wired in,
 * so callers need not check for one.
 */
#include "ui/BasicUI.h"

#include "catalog/StageManager.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "i18n/LabelText.h"

#include <cmath>
#include "i18n/LanguageManager.h"
#include "services/PlatformDependent.h"
#include "session/GameManager.h"
#include "session/GamePlayer.h"
#include "ui/MainUI.h"
#include "ui/UITextLanguage.h"

namespace jamgrid::ui {

void BasicUI::SetClear(bool clear) {
  if (ClearIcon) ClearIcon->SetActive(clear);
}

}  // namespace jamgrid::ui
