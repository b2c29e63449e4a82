#pragma once
// The full-screen background quad behind the box: a vertical gradient texture that cross-fades to
// the next one in a second when a stage of another skin is loaded.
#include <functional>
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace jamgrid {

class Background : public engine::Component {
 public:
  static constexpr float animTimeMax = 1.0f;

  // Shared material set by the scene ("Background" shader); the quad draws its own copy.
  std::shared_ptr<engine::Material> mat;
  std::function<void()> BackgroundColorChanged;

  void ChangeBackground(std::shared_ptr<engine::Texture> newTexture);
  // yPos 0 at the top of the screen, 1 at the bottom.
  glm::vec4 Evaluate(float yPos) const;
  // Fills the view from behind the box.
  void ResetTransform();

  void Start() override;
  void Update() override;

  const std::shared_ptr<engine::Texture>& CurrentTexture() const { return texture; }
  float AnimTime() const { return animTime; }
  engine::Material* GetMaterial() const { return material.get(); }

 private:
  std::shared_ptr<engine::Texture> texture;
  std::shared_ptr<engine::Texture> prevTexture;
  float animTime = 0;
  std::shared_ptr<engine::Mesh> mesh;
  std::shared_ptr<engine::Material> material;
};

}  // namespace jamgrid
