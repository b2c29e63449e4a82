// The block templates follow the renderer's preset: lighter roundings at Low, the modelled ones at
// High, rebuilt in place so blocks already on the stage change with their template.
#include <gtest/gtest.h>

#include "engine/headless/HeadlessBackend.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderPreset.h"
#include "scene/SceneAssets.h"

using namespace jamgrid;

namespace {

const engine::Mesh& MeshOf(const engine::SceneObject& o) { return *o.GetComponent<engine::MeshRenderer>()->GetMesh(); }

struct PresetScope {
  explicit PresetScope(int index) { engine::RenderPresets::Select(index); }
  ~PresetScope() { engine::RenderPresets::Select(engine::RenderPresets::Low); }
};

}  // namespace

TEST(SceneAssetsPreset, APresetChangeRebuildsTheBlockMeshesInPlaceAndKeepsBevelsAsTheyAre) {
  PresetScope low(engine::RenderPresets::Low);
  engine::HeadlessBackend h;
  engine::Scene& scene = h.GetScene();
  SceneAssets* assets = BuildSceneAssets(scene);
  engine::SceneObject* rounded = scene.FindTemplate("block2_rounded");
  engine::SceneObject* bevel = scene.FindTemplate("block3_bevel");
  engine::SceneObject* square = scene.FindTemplate("block2_square");
  ASSERT_TRUE(rounded && bevel && square && assets->BlockPrefab_T);
  // A block made before the change shares its template's mesh.
  engine::SceneObject* placed = scene.Instantiate(*rounded, nullptr);
  const engine::Mesh& mesh = MeshOf(*rounded);
  ASSERT_EQ(&MeshOf(*placed), &mesh);

  const size_t lowTriangles = mesh.triangles.size();
  const size_t lowTarget = MeshOf(*assets->BlockPrefab_T).triangles.size();
  const std::vector<glm::vec3> lowBevel = MeshOf(*bevel).vertices, lowSquare = MeshOf(*square).vertices;
  const uint64_t revision = mesh.Revision();

  engine::RenderPresets::Select(engine::RenderPresets::High);
  h.Step();
  // High: the modelled mesh (4 sine-spread steps), the same copy of it everywhere.
  const auto modelled = engine::MeshBuilder::RoundedBox(glm::vec3(0.38f, 0.38f, 0.4f * 2 - 0.02f), 0.09f, 4);
  EXPECT_EQ(mesh.vertices, modelled->vertices);
  EXPECT_EQ(mesh.triangles, modelled->triangles);
  EXPECT_EQ(&MeshOf(*placed), &mesh);
  EXPECT_GT(mesh.Revision(), revision) << "the renderer must see the change";
  EXPECT_LT(lowTriangles * 3, mesh.triangles.size()) << "Low draws a third of the triangles or fewer";
  EXPECT_LT(lowTarget * 3, MeshOf(*assets->BlockPrefab_T).triangles.size());
  // One-step roundings are the bevelled and square looks: the same at every preset.
  EXPECT_EQ(MeshOf(*bevel).vertices, lowBevel);
  EXPECT_EQ(MeshOf(*square).vertices, lowSquare);

  engine::RenderPresets::Select(engine::RenderPresets::Low);
  h.Step();
  EXPECT_EQ(mesh.triangles.size(), lowTriangles) << "back to Low";
}
