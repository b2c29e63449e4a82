#pragma once
// Draws a mesh with a material at its object's world transform. The renderer finds every active,
// enabled MeshRenderer each frame and sorts them into the opaque, transparent and additive passes.
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public CloneableComponent<MeshRenderer> {
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material)
      : mesh(std::move(mesh)), sharedMaterial(std::move(material)) {}
  // A copy shares the mesh and the shared material but gets its own copy of an instance material.
  MeshRenderer(const MeshRenderer& other);

  const std::shared_ptr<Mesh>& GetMesh() const { return mesh; }
  void SetMesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }

  // The material shared with other renderers (changing it changes all of them).
  const std::shared_ptr<Material>& GetSharedMaterial() const { return sharedMaterial; }
  // Drops the renderer's own instance, if any, and draws with `m` again.
  void SetSharedMaterial(std::shared_ptr<Material> m);
  // The renderer's own material: made as a copy of the shared one on first call.
  Material& GetMaterial();
  bool HasMaterialInstance() const { return instance != nullptr; }
  // What is drawn: the instance when there is one, else the shared material.
  const Material* ActiveMaterial() const { return instance ? instance.get() : sharedMaterial.get(); }

  // Within a pass, higher orders draw later (over lower ones).
  int SortingOrder = 0;
  bool CastShadows = false;
  bool ReceiveShadows = false;

 private:
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> sharedMaterial;
  std::shared_ptr<Material> instance;
};

}  // namespace engine
