/*
 * Generates boxes, quads and goal squares as plain CPU arrays. A box is six separate grids:
 * AxisStops places the grid lines and AddFace pushes each grid point onto the rounding, so
 * neighbouring faces meet along their edges without sharing vertices. Box and Panel take the same
 * path with radius 0. Each finished mesh is marked changed, so one already on the GPU is uploaded
 * again when next drawn.
 */
#include "engine/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// How far out along a face the k-th of `segments` rounding steps lies, as a share of the radius. A
// face's grid point at offset t is pushed onto the rounding at atan(t) of the way round, so a face
// covers the first 45° of each edge it shares.
float StepOffset(int k, int segments, MeshBuilder::RoundingSteps steps) {
  // With 2 segments, step 1 lies at tan 22.5° = 0.414 of the radius, which AddFace turns back into
  // exactly 22.5° of rounding.
  if (steps == MeshBuilder::RoundingSteps::EvenAngle) return std::tan(0.78539816f * k / segments);
  return std::sin(1.5707963f * k / segments);
}

// Coordinates along one axis from −h to h: the rounding steps at each end and the flat middle.
std::vector<float> AxisStops(float h, float r, int segments, MeshBuilder::RoundingSteps steps) {
  std::vector<float> stops;
  const float inner = h - r;
  if (r <= 0.0f || segments <= 0) return {-h, h};
  // Counting down keeps the stops ascending: h = 1, r = 0.2 and 2 even steps give −1, −0.883,
  // −0.8, 0.8, 0.883, 1.
  for (int k = segments; k >= 1; --k) stops.push_back(-inner - r * StepOffset(k, segments, steps));
  stops.push_back(-inner);
  // When the rounding takes up the whole side, both inner stops fall on 0; the second is left out
  // to avoid a strip of no width.
  if (inner > 1e-6f) stops.push_back(inner);
  for (int k = 1; k <= segments; ++k) stops.push_back(inner + r * StepOffset(k, segments, steps));
  return stops;
}

// Appends one face of a grid over two axes; the winding is chosen so triangles face outwards.
void AddFace(Mesh& m, int axis, float sign, glm::vec3 half, float r, int segments, MeshBuilder::RoundingSteps steps) {
  const int a1 = (axis + 1) % 3;
  const int a2 = (axis + 2) % 3;
  const std::vector<float> s1 = AxisStops(half[a1], r, segments, steps);
  const std::vector<float> s2 = AxisStops(half[a2], r, segments, steps);
  const glm::vec3 inner = glm::max(half - glm::vec3(r), glm::vec3(0));
  const uint32_t base = static_cast<uint32_t>(m.vertices.size());
  for (size_t j = 0; j < s2.size(); ++j) {
    for (size_t i = 0; i < s1.size(); ++i) {
      glm::vec3 p(0);
      p[axis] = sign * half[axis];
      p[a1] = s1[i];
      p[a2] = s2[j];
      // The nearest point of the box shrunk by the radius is the centre of the rounding here: p
      // differs from it along one axis on the flat part, two near an edge and three near a corner.
      glm::vec3 c = glm::clamp(p, -inner, inner);
      glm::vec3 d = p - c;
      float len = glm::length(d);
      glm::vec3 n;
      if (len > 1e-7f) {
        n = d / len;
      } else {
        // With radius 0 the point is its own centre and gives no direction, so the face's is used.
        n = glm::vec3(0);
        n[axis] = sign;
      }
      m.vertices.push_back(r > 0 ? c + n * r : p);
      m.normals.push_back(n);
      // Taken from the flat grid, before the push onto the rounding, so uv still reaches 0 and 1
      // at the face's borders.
      m.uv.emplace_back((s1[i] + half[a1]) / (2 * half[a1]), (s2[j] + half[a2]) / (2 * half[a2]));
    }
  }
  const uint32_t row = static_cast<uint32_t>(s1.size());
  glm::vec3 outward(0);
  outward[axis] = sign;
  for (uint32_t j = 0; j + 1 < s2.size(); ++j) {
    for (uint32_t i = 0; i + 1 < row; ++i) {
      uint32_t k = base + j * row + i;
      uint32_t q[4] = {k, k + 1, k + row + 1, k + row};
      glm::vec3 e = glm::cross(m.vertices[q[1]] - m.vertices[q[0]], m.vertices[q[2]] - m.vertices[q[0]]);
      glm::vec3 e2 = glm::cross(m.vertices[q[2]] - m.vertices[q[0]], m.vertices[q[3]] - m.vertices[q[0]]);
      // The cross product of the two grid axes points along +axis, so the negative faces come out
      // inside out; this swap reverses both triangles and keeps their shared diagonal.
      if (glm::dot(e + e2, outward) < 0) std::swap(q[1], q[3]);
      m.triangles.insert(m.triangles.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
  }
}

}  // namespace

void MeshBuilder::BuildRoundedBox(Mesh& m, glm::vec3 size, float radius, int segments, RoundingSteps steps) {
  m.vertices.clear();
  m.normals.clear();
  m.uv.clear();
  m.triangles.clear();
  // A negative side would give clamp an upper bound below its lower one, which is undefined.
  const glm::vec3 half = glm::abs(size) * 0.5f;
  const float r = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
  // Radius 0 leaves only the two end stops per axis, so 4 vertices a face.
  const int seg = r > 0 ? std::max(segments, 1) : 0;
  for (int axis = 0; axis < 3; ++axis) {
    AddFace(m, axis, 1.0f, half, r, seg, steps);
    AddFace(m, axis, -1.0f, half, r, seg, steps);
  }
  m.colors.assign(m.vertices.size(), glm::vec4(1));
  m.MarkChanged();
}

std::shared_ptr<Mesh> MeshBuilder::RoundedBox(glm::vec3 size, float radius, int segments, RoundingSteps steps) {
  auto m = std::make_shared<Mesh>();
  BuildRoundedBox(*m, size, radius, segments, steps);
  return m;
}

std::shared_ptr<Mesh> MeshBuilder::Box(glm::vec3 size) { return RoundedBox(size, 0.0f, 0); }

std::shared_ptr<Mesh> MeshBuilder::Panel(float width, float height, float thickness) {
  return Box(glm::vec3(width, height, thickness));
}

std::shared_ptr<Mesh> MeshBuilder::Quad() {
  auto m = std::make_shared<Mesh>();
  m->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  m->normals.assign(4, glm::vec3(0, 0, 1));
  m->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  m->colors.assign(4, glm::vec4(1));
  m->triangles = {0, 1, 2, 0, 2, 3};
  m->MarkChanged();
  return m;
}

std::shared_ptr<Mesh> MeshBuilder::GoalSquare(glm::vec3 u, glm::vec3 v) {
  auto m = std::make_shared<Mesh>();
  glm::vec3 n = glm::cross(u, v);
  float len = glm::length(n);
  // Parallel or zero u and v span no plane, so the normal falls back to +z.
  n = len > 0 ? n / len : glm::vec3(0, 0, 1);
  m->vertices.push_back(glm::vec3(0));
  m->uv.emplace_back(0, 0);
  for (int k = 0; k < 4; ++k) {
    // Corners lie on the diagonals: with perpendicular unit u and v, vertex 1 is 0.707u + 0.707v
    // and each side is 1.414 long.
    float theta = glm::radians(45.0f + 90.0f * k);
    m->vertices.push_back(u * std::cos(theta) + v * std::sin(theta));
    m->uv.emplace_back(0, 1);
  }
  m->normals.assign(5, n);
  m->colors.assign(5, glm::vec4(1));
  m->triangles = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1};
  m->MarkChanged();
  return m;
}

}  // namespace engine
