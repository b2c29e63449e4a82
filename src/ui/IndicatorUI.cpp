/*
 * Sets the text of the busy indicator and turns its spinner a little in each Update. A missing
 * Spinner child is simply skipped.
 */
#include "ui/IndicatorUI.h"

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

void IndicatorUI::SetDesc(const std::string& desc) { SetLabelText(DescText, desc); }

void IndicatorUI::Update() {
  // The spinner turns while the indicator shows.
  if (engine::SceneObject* spin = Object().FindChild("Spinner")) {
    glm::vec3 e = spin->GetTransform().LocalEulerAngles();
    // Scaling by the frame time makes one turn take a second at whatever frame rate; a frame of
    // 0.1 s turns it 36 degrees.
    e.z -= static_cast<float>(GetEngine().GetTime().DeltaTime) * 360.0f;
    spin->GetTransform().SetLocalEulerAngles(e);
  }
}

}  // namespace jamgrid::ui
