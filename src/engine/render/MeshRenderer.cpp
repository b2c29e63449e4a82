/*
 * Manages a renderer's own material beside the shared one: copying the renderer clones it, and
 * setting a shared material drops it.
 */
#include "engine/render/MeshRenderer.h"

namespace engine {

MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : CloneableComponent<MeshRenderer>(other),
      SortingOrder(other.SortingOrder),
      CastShadows(other.CastShadows),
      ReceiveShadows(other.ReceiveShadows),
      mesh(other.mesh),
      sharedMaterial(other.sharedMaterial),
      instance(other.instance ? other.instance->Clone() : nullptr) {}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  sharedMaterial = std::move(m);
  instance.reset();
}

Material& MeshRenderer::GetMaterial() {
  if (!instance) instance = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>();
  // The reference is good only while the instance lives, so it must not be kept across
  // SetSharedMaterial.
  return *instance;
}

}  // namespace engine
