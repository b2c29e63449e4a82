/*
 * Fills the camera's view with a textured quad standing behind the scene and cross-fades when the
 * texture changes. ChangeBackground sets up the two textures and the timer, Update runs the timer
 * down, and Evaluate computes the same blend on the CPU for code that needs the colour at a given
 * height. BackgroundColorChanged tells listeners when to ask again.
 */
#include "scene/Background.h"

#include <algorithm>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"

namespace jamgrid {

void Background::Start() {
  mesh = engine::MeshBuilder::Quad();
  if (!mat) mat = std::make_shared<engine::Material>("Background", engine::RenderQueue::Opaque);
  // Works on a copy, so the textures and fade values set here do not leak into the material that
  // was passed in.
  material = mat->Clone();
  material->cullBack = false;
  auto* r = GetComponent<engine::MeshRenderer>();
  if (!r) r = Object().AddComponent<engine::MeshRenderer>();
  r->SetMesh(mesh);
  r->SetSharedMaterial(material);
  r->ReceiveShadows = false;
  r->SortingOrder = -1000;
  // ChangeBackground may have run before the material existed; it then only stored the texture,
  // which is applied here.
  if (texture) material->SetTexture(engine::Material::MAIN_TEX, texture);
  ResetTransform();
  if (BackgroundColorChanged) BackgroundColorChanged();
}

void Background::ResetTransform() {
  engine::Camera* cam = engine::Camera::Main(GetScene());
  if (!cam) return;
  auto& ct = cam->GetTransform();
  glm::vec3 c = ct.Position(), f = ct.Forward();
  // The plane faces the camera, 5 units farther away than the world origin is. A camera at (0, 0,
  // 10) looking at the origin gets it at distance 15, 5 units behind the origin.
  engine::Plane plane = engine::Plane::FromNormalAndPoint(-f, c + f * (glm::length(c) + 5));
  glm::vec3 pts[3];
  const glm::vec2 corners[3] = {{0, 0}, {1, 0}, {0, 1}};
  for (int i = 0; i < 3; ++i) {
    engine::Ray ray = cam->ViewportPointToRay(corners[i]);
    float d = 0;
    if (!plane.Raycast(ray, d)) {
      engine::Log::Error("raycast error");
      // Nothing has been moved yet, so the quad keeps its previous placement.
      return;
    }
    pts[i] = ray.GetPoint(d);
  }
  auto& t = GetTransform();
  t.SetPosition(c + f * (glm::length(c) + 5));
  // The quad faces back along -f; its +z normal must point at the camera.
  t.SetRotation(engine::LookRotation(-f, glm::vec3(0, 1, 0)));
  // The three hits are the view's lower left, lower right and upper left corners; their distances
  // give the visible width and height at that depth. A change of camera or aspect ratio needs a
  // new call.
  t.SetLocalScale(glm::vec3(glm::length(pts[0] - pts[1]), glm::length(pts[0] - pts[2]), 1));
}

void Background::ChangeBackground(std::shared_ptr<engine::Texture> newTexture) {
  prevTexture = texture;
  texture = std::move(newTexture);
  if (!prevTexture) {
    // The first gradient shows at once: a fade from nothing would start from the white texture
    // the renderer puts in for a missing one, a white flash before the first screen.
    if (material) {
      material->SetTexture(engine::Material::MAIN_TEX, texture);
      material->SetTexture(engine::Material::SUB_TEX, nullptr);
      material->SetFloat(engine::Material::GRAD, 0);
    }
    animTime = 0;
    if (BackgroundColorChanged) BackgroundColorChanged();
    return;
  }
  if (material) {
    material->SetTexture(engine::Material::MAIN_TEX, texture);
    material->SetTexture(engine::Material::SUB_TEX, prevTexture);
    material->SetFloat(engine::Material::GRAD, 1);
  }
  // The fade starts at full weight for the previous texture, matching the GRAD of 1 above.
  animTime = animTimeMax;
}

void Background::Update() {
  if (animTime <= 0) return;
  animTime -= float(GetEngine().GetTime().DeltaTime);
  if (animTime <= 0) {
    animTime = 0;
    // The old texture is let go only once its weight has reached 0.
    prevTexture.reset();
    if (material) {
      material->SetFloat(engine::Material::GRAD, 0);
      material->SetTexture(engine::Material::SUB_TEX, nullptr);
    }
  } else if (material) {
    // Falls from 1 to 0; halfway through the fade it is 0.5, the weight Evaluate gives the
    // previous texture at that moment.
    material->SetFloat(engine::Material::GRAD, animTime / animTimeMax);
  }
  if (BackgroundColorChanged) BackgroundColorChanged();
}

glm::vec4 Background::Evaluate(float yPos) const {
  auto sample = [yPos](const std::shared_ptr<engine::Texture>& tex) {
    if (!tex || tex->Height() <= 0) return glm::vec4(0, 0, 0, 1);
    // Row 0 is the top, so yPos is flipped. With 256 rows, 0.25 gives row 192, and 0 gives 256,
    // which the clamp brings back to 255.
    int row = std::clamp(int((1 - yPos) * tex->Height()), 0, tex->Height() - 1);
    return tex->Sample(0, row);
  };
  if (!texture) return glm::vec4(0, 0, 0, 1);
  glm::vec4 now = sample(texture);
  if (animTime <= 0) return glm::vec4(glm::vec3(now), 1);
  glm::vec4 prev = sample(prevTexture);
  float k = std::clamp(1 - animTime / animTimeMax, 0.0f, 1.0f);
  return glm::vec4(glm::vec3(prev) * (1 - k) + glm::vec3(now) * k, 1);
}

}  // namespace jamgrid
