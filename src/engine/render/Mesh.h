#pragma once
// A mesh built at run time: positions, normals, texture coordinates, vertex colours and triangle
// indices on the CPU, uploaded to the GPU lazily and again whenever a stream is changed (the walls
// rewrite their colours every frame while ripples run).
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// What one instanced copy of a mesh carries: its model matrix, the columns of its normal matrix
// and the material colours that vary between copies.
struct InstanceData {
  glm::vec4 model[4];
  glm::vec4 normal[3];
  glm::vec4 color;
  glm::vec4 emission;
};

class Mesh {
 public:
  Mesh() = default;
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  std::vector<glm::vec3> vertices;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uv;
  std::vector<glm::vec4> colors;
  std::vector<uint32_t> triangles;

  void SetVertices(std::vector<glm::vec3> v) { vertices = std::move(v); MarkChanged(); }
  void SetNormals(std::vector<glm::vec3> n) { normals = std::move(n); MarkChanged(); }
  void SetUV(std::vector<glm::vec2> t) { uv = std::move(t); MarkChanged(); }
  void SetColors(std::vector<glm::vec4> c) { colors = std::move(c); MarkColorsChanged(); }
  void SetTriangles(std::vector<uint32_t> t) { triangles = std::move(t); MarkChanged(); }
  // After writing the public arrays directly.
  void MarkChanged() { changed = true; ++revision; }
  void MarkColorsChanged() { colorsChanged = true; ++revision; }
  // Raised by every change above, so a renderer can tell a still frame from a changed one.
  uint64_t Revision() const { return revision; }

  // Counts of GPU uploads, so tests can check that an idle wall uploads nothing.
  int UploadCount() const { return uploads; }
  int ColorUploadCount() const { return colorUploads; }

  // Axis-aligned bounds of the vertices.
  glm::vec3 BoundsMin() const;
  glm::vec3 BoundsMax() const;

  // Fills normals by averaging face normals at each vertex (smooth shading).
  void RecalculateNormals();

  // GL side; needs a current context. Missing streams are given defaults (normal up, uv 0, white).
  void Draw();
  // Uploads what changed and binds the vertex array, for callers that issue their own draws.
  void Bind();
  // Draws `count` copies, each with its own attributes from `instanceBuffer` (InstanceData, one
  // per copy), read by the 3D programs' instance inputs.
  void DrawInstanced(unsigned int instanceBuffer, int count);

 private:
  void Upload();
  unsigned int vao = 0;
  unsigned generation = 0;  // of the GL context the buffers belong to
  unsigned int vbo[4] = {0, 0, 0, 0};
  unsigned int ibo = 0;
  bool changed = true;
  bool colorsChanged = true;
  uint64_t revision = 0;
  int uploads = 0;
  int colorUploads = 0;
  size_t uploadedIndexCount = 0;
};

}  // namespace engine
