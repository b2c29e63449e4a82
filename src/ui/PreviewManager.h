#pragma once
// The AR preview's holder: a preview stage, the picture it is drawn into, a button and a text, kept
// across scene changes. The desktop has no AR and no flow of the game turns the preview on, so it
// starts off with its button and text hidden.
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Label;
class SceneObject;
}  // namespace engine

namespace jamgrid::ui {

class ButtonUI;

class PreviewManager : public engine::Component {
 public:
  bool IsPreview = false;
  engine::SceneObject* PreviewStage = nullptr;
  std::string PreviewTexture = "PreviewTexture";  // the render target's name
  ButtonUI* PreviewButton = nullptr;
  engine::Label* PreviewText = nullptr;

  void Awake() override;
  void Start() override;
};

}  // namespace jamgrid::ui
