#pragma once
// The model's cells and colours as the vectors the renderer takes.
#include <glm/glm.hpp>

#include "model/Block.h"
#include "model/Int3.h"

namespace jamgrid {

inline glm::vec3 ToVec(Int3 v) { return {float(v.x), float(v.y), float(v.z)}; }
inline glm::vec4 ToVec(const Color& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace jamgrid
