#pragma once
// Generators for the meshes the game builds at run time. All return CPU meshes; nothing here needs GL.
#include <memory>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace engine {

namespace MeshBuilder {

// How the steps of a rounding are spread. Each face carries `segments` steps of the first 45° of
// every edge it shares. `Sine`: the steps crowd towards the edge's middle (4 of them turn 21°, 14°,
// 7° and 2°). `EvenAngle`: every step turns the same angle, so half as many steps give about the
// same outline (2 of them turn 22.5° each).
enum class RoundingSteps { Sine, EvenAngle };

// A box of `size` centred on the origin whose edges and corners are rounded with `radius`
// (clamped to half the smallest side), each rounding made of `segments` steps per face. Normals
// are smooth across the rounding and flat on the faces; every face gets uv 0..1.
std::shared_ptr<Mesh> RoundedBox(glm::vec3 size, float radius, int segments,
                                 RoundingSteps steps = RoundingSteps::Sine);
// The same, written into `mesh` in place of what it held (so every object sharing it changes).
void BuildRoundedBox(Mesh& mesh, glm::vec3 size, float radius, int segments, RoundingSteps steps = RoundingSteps::Sine);

// A plain box with flat normals (24 vertices, 12 triangles).
std::shared_ptr<Mesh> Box(glm::vec3 size);

// A thin panel: a box `width` × `height` in its x/y plane and `thickness` deep, centred.
std::shared_ptr<Mesh> Panel(float width, float height, float thickness);

// The unit quad in the x/y plane: corners (−0.5, −0.5, 0), (0.5, −0.5, 0), (0.5, 0.5, 0),
// (−0.5, 0.5, 0), uv (0,0) (1,0) (1,1) (0,1), triangles (0,1,2) (0,2,3); faces +z.
std::shared_ptr<Mesh> Quad();

// The goal square: vertex 0 at the centre with uv (0, 0), vertices 1..4 at u·cos θ + v·sin θ for
// θ = 45°, 135°, 225°, 315° with uv (0, 1), triangles (0,1,2) (0,2,3) (0,3,4) (0,4,1). The glow shader
// fades by uv.y, bright at the centre. Normals are u × v.
std::shared_ptr<Mesh> GoalSquare(glm::vec3 u, glm::vec3 v);

}  // namespace MeshBuilder

}  // namespace engine
