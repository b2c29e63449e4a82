/*
 * Checks generated meshes, material properties and texture pixels directly on their CPU data, with
 * no scene or frame loop. The box tests share a helper that compares winding and normals with the
 * direction from the origin, then add exact sizes, counts or angles of their own. The texture test
 * also controls a pixel-making callback through an atomic flag, to show when the caller waits for
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/Texture.h"

using namespace engine;

namespace {

// Every triangle faces away from the centre, and every vertex normal agrees with its faces.
void ExpectOutward(const Mesh& m, const char* what) {
  // The loop reads three indices at a time. A failure here leaves this helper, not the calling
  // test.
  ASSERT_EQ(m.triangles.size() % 3, 0u) << what;
  for (size_t t = 0; t < m.triangles.size(); t += 3) {
    const glm::vec3 a = m.vertices[m.triangles[t]], b = m.vertices[m.triangles[t + 1]], c = m.vertices[m.triangles[t + 2]];
    // Points to the side from which a, b, c run counter-clockwise; its length is twice the
    // triangle's area, so a near-zero one gives no dependable direction.
    const glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::length(n) < 1e-9f) continue;  // a sliver at a rounded corner
    // The centroid serves as the outward direction, which suits convex shapes centred on the
    // origin. On the +x face of the 1×2×3 box the cross product is 2 · 3 = 6 along x and the
    // centroid has x = 0.5, giving 3.
    EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f), 0.0f) << what << " triangle " << t / 3;
    for (int k = 0; k < 3; ++k) EXPECT_GT(glm::dot(m.normals[m.triangles[t + k]], n), 0.0f) << what;
  }
}

}  // namespace

TEST(MeshBuilderTest, BoxesAreClosedAndFaceOutwards) {
  auto box = MeshBuilder::Box({1, 2, 3});
  // Six faces with four corners each: corners are not shared between faces, so each face can keep
  // its flat normal. Two triangles a face make 6 · 2 · 3 = 36 indices.
  EXPECT_EQ(box->vertices.size(), 24u);
  EXPECT_EQ(box->triangles.size(), 36u);
  EXPECT_EQ(box->BoundsMin(), glm::vec3(-0.5f, -1, -1.5f));
  EXPECT_EQ(box->BoundsMax(), glm::vec3(0.5f, 1, 1.5f));
  ExpectOutward(*box, "box");

  auto rounded = MeshBuilder::RoundedBox({0.4f, 0.2f, 0.2f}, 0.03f, 4);
  EXPECT_NEAR(rounded->BoundsMax().x, 0.2f, 1e-6f) << "the rounding stays inside the size";
  ExpectOutward(*rounded, "rounded box");
  for (size_t i = 0; i < rounded->normals.size(); ++i) EXPECT_NEAR(glm::length(rounded->normals[i]), 1.0f, 1e-4f);
  // Corner vertices lie on the rounding sphere around the inner corner.
  const glm::vec3 inner(0.2f - 0.03f, 0.1f - 0.03f, 0.1f - 0.03f);
  for (const glm::vec3& v : rounded->vertices) {
    // Beyond the inner corner (0.17, 0.07, 0.07) on all three axes, which leaves out the flat
    // faces and the straight edges.
    if (v.x > inner.x && v.y > inner.y && v.z > inner.z) {
      EXPECT_NEAR(glm::length(v - inner), 0.03f, 1e-5f);
    }
  }
  // A radius larger than half the thinnest side is clamped.
  EXPECT_NEAR(MeshBuilder::RoundedBox({1, 0.2f, 1}, 5.0f, 3)->BoundsMax().y, 0.1f, 1e-6f);
}

// Both spreads of the rounding steps put every vertex on the true rounded surface; an even spread
// turns the same angle at every step along an edge, and with one step it is the sine spread's bevel.
TEST(MeshBuilderTest, RoundingStepsLieOnTheRoundingAndEvenOnesTurnAlike) {
  using Steps = MeshBuilder::RoundingSteps;
  const glm::vec3 size(0.38f, 0.38f, 0.78f);
  const float r = 0.09f;
  // Half the size less the radius: (0.10, 0.10, 0.30). The rounded surface is the set of points at
  // distance r from this inner box.
  const glm::vec3 inner = size * 0.5f - glm::vec3(r);
  const struct {
    int segments;
    Steps steps;
    // For an even spread this is 90 / (2 · segments): 22.5 for 2 segments, 9 for 5.
    double largestTurn;  // degrees, of one step along an edge
    bool even;
  } cases[] = {{4, Steps::Sine, 20.9, false}, {2, Steps::EvenAngle, 22.5, true}, {5, Steps::EvenAngle, 9.0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segments);
    auto m = MeshBuilder::RoundedBox(size, r, c.segments, c.steps);
    ExpectOutward(*m, "rounded box");
    std::vector<double> turns;  // angles round the +x/+y edge, from the +x face
    for (size_t i = 0; i < m->vertices.size(); ++i) {
      const glm::vec3 v = m->vertices[i];
      // The clamp finds the nearest point of the inner box, so one check covers faces, edges and
      // corners. A point (0.19, 0, 0) clamps to (0.10, 0, 0), which is 0.09 away.
      EXPECT_NEAR(glm::length(v - glm::clamp(v, -inner, inner)), r, 1e-5f) << "on the rounded surface";
      const glm::vec3 n = m->normals[i];
      // Keeps the straight part of the edge and leaves out the corners beyond inner.z. The
      // tolerances let in the vertices on the border, where the rounding meets the flat faces at 0
      // and 90 degrees.
      if (v.x > inner.x - 1e-6f && v.y > inner.y - 1e-6f && std::abs(v.z) < inner.z + 1e-6f)
        turns.push_back(glm::degrees(std::atan2(double(n.y), double(n.x))));
    }
    // Several vertices share an angle, for example at both ends of the edge. Sorting comes first
    // because unique merges neighbours only.
    std::sort(turns.begin(), turns.end());
    turns.erase(std::unique(turns.begin(), turns.end(), [](double a, double b) { return b - a < 1e-3; }), turns.end());
    // Two steps per segment plus the starting angle: 4 segments give 9 angles.
    ASSERT_EQ(turns.size(), size_t(2 * c.segments + 1)) << "from the face, round the edge, to the next face";
    double largest = 0;
    for (size_t k = 1; k < turns.size(); ++k) {
      largest = std::max(largest, turns[k] - turns[k - 1]);
      if (c.even) {
        EXPECT_NEAR(turns[k] - turns[k - 1], 90.0 / (2 * c.segments), 1e-3);
      }
    }
    EXPECT_NEAR(largest, c.largestTurn, 0.1);
  }
  // A bevel (one step) is the same whichever spread builds it.
  EXPECT_EQ(MeshBuilder::RoundedBox(size, 0.05f, 1, Steps::EvenAngle)->vertices,
            MeshBuilder::RoundedBox(size, 0.05f, 1, Steps::Sine)->vertices);
}

TEST(MeshBuilderTest, GoalSquareAndQuadMatchTheirLayout) {
  auto goal = MeshBuilder::GoalSquare({0, 0.16f, 0}, {0, 0, 0.16f});
  ASSERT_EQ(goal->vertices.size(), 5u);
  EXPECT_EQ(goal->vertices[0], glm::vec3(0));
  EXPECT_EQ(goal->uv[0], glm::vec2(0, 0));
  // Vertex 0 is the centre and 1 to 4 the corners. As u and v are perpendicular and equally long,
  // each corner lies 0.16 away whatever its angle. The second uv coordinate runs from 0 at the
  // centre to 1 at the corners.
  for (int k = 1; k <= 4; ++k) {
    EXPECT_NEAR(glm::length(goal->vertices[static_cast<size_t>(k)]), 0.16f, 1e-6f) << "u cos θ + v sin θ";
    EXPECT_EQ(goal->uv[static_cast<size_t>(k)], glm::vec2(0, 1));
  }
  // A fan round the centre; the last triangle returns to vertex 1 to close it.
  EXPECT_EQ(goal->triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}));
  EXPECT_EQ(goal->normals[0], glm::vec3(1, 0, 0)) << "u × v: outwards on the +x wall";
  auto quad = MeshBuilder::Quad();
  EXPECT_EQ(quad->triangles, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
  const glm::vec3 n = glm::cross(quad->vertices[1] - quad->vertices[0], quad->vertices[2] - quad->vertices[0]);
  EXPECT_GT(n.z, 0.0f) << "faces +z";
}

TEST(MaterialTest, NamedPropertiesAndInstances) {
  auto shared = std::make_shared<Material>("Background");
  // The first colour is the top one: of the 4 rows, row 3 is red and row 0 blue.
  shared->SetTexture(Material::MAIN_TEX, Texture::VerticalGradient({1, 0, 0, 1}, {0, 0, 1, 1}, 4));
  shared->SetFloat(Material::GRAD, 1.0f);
  EXPECT_EQ(shared->Color(), glm::vec4(1)) << "the main colour defaults to white";
  // Not set yet, so this is the default, opaque black. Reading it stores nothing, as the HasColor
  // check below relies on.
  EXPECT_EQ(shared->GetColor(Material::EMISSION), glm::vec4(0, 0, 0, 1));
  EXPECT_EQ(shared->GetFloat(Material::GRAD), 1.0f);
  auto tex = shared->GetTexture(Material::MAIN_TEX);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->Sample(0, 0), glm::vec4(0, 0, 1, 1)) << "row 0 is the bottom colour";
  EXPECT_EQ(tex->Sample(0, 3), glm::vec4(1, 0, 0, 1));
  auto copy = shared->Clone();
  copy->SetColor(Material::EMISSION, {0.1f, 0.1f, 0.1f, 1});
  EXPECT_FALSE(shared->HasColor(Material::EMISSION)) << "an instance changes alone";
  EXPECT_EQ(copy->GetTexture(Material::MAIN_TEX), tex) << "and shares the textures";
  shared->SetTexture(Material::SUB_TEX, nullptr);
  EXPECT_EQ(shared->GetTexture(Material::SUB_TEX), nullptr);
}

TEST(TextureTest, PixelsMadeOnAnotherThreadAreThereWhenFirstRead) {
  // Holds the callback back until the size has been checked. It must be set before the first
  // Sample, or the read would wait for a callback that is itself waiting for this flag.
  std::atomic<bool> release{false};
  auto t = engine::Texture::CreateAsync(2, 1, engine::TextureFormat::RGBA8, [&release] {
    while (!release) std::this_thread::yield();  // still drawing while the caller goes on
    // Two RGBA pixels in one row: opaque red, then blue with alpha 128.
    return std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 128};
  });
  EXPECT_EQ(t->Width(), 2) << "the size is known at once";
  release = true;
  EXPECT_EQ(t->Sample(1, 0), glm::vec4(0, 0, 1, 128 / 255.0f)) << "the first read waits for the pixels";
  EXPECT_EQ(t->Pixels().size(), 8u);
  // Replaced before they were read: the new pixels win.
  auto replaced = engine::Texture::CreateAsync(1, 1, engine::TextureFormat::RGBA8, [] { return std::vector<uint8_t>{1, 2, 3, 4}; });
  replaced->UpdatePixels({9, 9, 9, 9}, 1, 1);
  EXPECT_EQ(replaced->Pixels(), (std::vector<uint8_t>{9, 9, 9, 9}));
}
