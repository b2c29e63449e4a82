/*
 * Keeps a mesh's CPU arrays and its GL buffers in step. An edit only marks the mesh; both draw
 * calls go through Bind, which runs Upload when something is marked or the buffers belong to an
 * earlier context, so many edits between draws cost one upload. Positions, normals, uv and indices
 * are sent together and colours on their own, so recolouring a mesh doesn't resend its shape.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cstdint>

#include "engine/render/GL.h"

namespace engine {

Mesh::~Mesh() {
  // In a later context the same names may belong to other objects, so deleting them there could
  // destroy those.
  if (!vao || generation != GLContextGeneration()) return;
  glDeleteVertexArrays(1, &vao);
  for (unsigned int& b : vbo)
    if (b) glDeleteBuffers(1, &b);
  if (ibo) glDeleteBuffers(1, &ibo);
}

glm::vec3 Mesh::BoundsMin() const {
  if (vertices.empty()) return glm::vec3(0);
  glm::vec3 m = vertices[0];
  for (const auto& v : vertices) m = glm::min(m, v);
  return m;
}

glm::vec3 Mesh::BoundsMax() const {
  if (vertices.empty()) return glm::vec3(0);
  glm::vec3 m = vertices[0];
  for (const auto& v : vertices) m = glm::max(m, v);
  return m;
}

void Mesh::RecalculateNormals() {
  normals.assign(vertices.size(), glm::vec3(0));
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    uint32_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
    if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
    // Left unnormalised: its length is twice the triangle's area, so larger faces weigh more in
    // the vertex normal.
    glm::vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
    normals[a] += n;
    normals[b] += n;
    normals[c] += n;
  }
  for (auto& n : normals) {
    float len = glm::length(n);
    // A vertex in no triangle, or whose faces cancel out, gets straight up instead of a division
    // by zero.
    n = len > 1e-12f ? n / len : glm::vec3(0, 1, 0);
  }
  MarkChanged();
}

template <typename T>
static void FillStream(unsigned int buffer, const std::vector<T>& data, size_t count, const T& fallback,
                       GLuint slot, int components) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  if (data.size() == count) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(T)), data.data(), GL_DYNAMIC_DRAW);
  } else {
    // A stream of another length is cut or padded to one entry per vertex: 2 colours for 4
    // vertices become those 2 and then 2 whites.
    std::vector<T> filled(count, fallback);
    std::copy_n(data.begin(), std::min(data.size(), count), filled.begin());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * sizeof(T)), filled.data(), GL_DYNAMIC_DRAW);
  }
  glEnableVertexAttribArray(slot);
  glVertexAttribPointer(slot, components, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void Mesh::Upload() {
  if (vao && generation != GLContextGeneration()) {  // made under a context now gone
    vao = ibo = 0;
    for (unsigned int& b : vbo) b = 0;
    // The new buffers hold nothing yet; this flag alone makes both blocks below run, colours
    // included.
    changed = true;
  }
  if (!vao) {
    generation = GLContextGeneration();
    glGenVertexArrays(1, &vao);
    glGenBuffers(4, vbo);
    glGenBuffers(1, &ibo);
  }
  glBindVertexArray(vao);
  const size_t n = vertices.size();
  if (changed) {
    FillStream(vbo[0], vertices, n, glm::vec3(0), 0, 3);
    FillStream(vbo[1], normals, n, glm::vec3(0, 1, 0), 1, 3);
    FillStream(vbo[2], uv, n, glm::vec2(0), 2, 2);
    // The vertex array bound above records this binding, so drawing later needs only the vertex
    // array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * sizeof(uint32_t)),
                 triangles.data(), GL_STATIC_DRAW);
    uploadedIndexCount = triangles.size();
    ++uploads;
  }
  if (changed || colorsChanged) {
    FillStream(vbo[3], colors, n, glm::vec4(1), 3, 4);
    ++colorUploads;
  }
  changed = false;
  colorsChanged = false;
}

void Mesh::Bind() {
  if (changed || colorsChanged || !vao || generation != GLContextGeneration()) Upload();
  glBindVertexArray(vao);
}

void Mesh::DrawInstanced(unsigned int instanceBuffer, int count) {
  if (vertices.empty() || triangles.empty() || count <= 0) return;
  Bind();
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  // Slots 4..12 (see Shader::Build): model columns, normal columns, colour, emission.
  const GLsizei stride = sizeof(InstanceData);
  // The nine vec4s lie back to back in InstanceData, so k = 7, the colour, starts at byte 112.
  for (GLuint k = 0; k < 9; ++k) {
    glEnableVertexAttribArray(4 + k);
    glVertexAttribPointer(4 + k, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(k * sizeof(glm::vec4))));
    glVertexAttribDivisor(4 + k, 1);
  }
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(uploadedIndexCount), GL_UNSIGNED_INT, nullptr, count);
  // Plain draws of this mesh read none of them.
  for (GLuint k = 0; k < 9; ++k) glDisableVertexAttribArray(4 + k);
}

void Mesh::Draw() {
  if (vertices.empty() || triangles.empty()) return;
  Bind();
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(uploadedIndexCount), GL_UNSIGNED_INT, nullptr);
}

}  // namespace engine
