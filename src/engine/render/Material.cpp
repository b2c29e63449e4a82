/*
 * Keeps a material's named properties in one map per type; the lookups use find, so reading a
 * property that was never set adds no entry.
 */
#include "engine/render/Material.h"

namespace engine {

glm::vec4 Material::GetColor(const std::string& property, glm::vec4 fallback) const {
  auto it = colors.find(property);
  return it == colors.end() ? fallback : it->second;
}

float Material::GetFloat(const std::string& property, float fallback) const {
  auto it = floats.find(property);
  return it == floats.end() ? fallback : it->second;
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> texture) {
  // Null removes the entry instead of being stored, so Textures() holds no null pointers.
  if (texture)
    textures[property] = std::move(texture);
  else
    textures.erase(property);
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const {
  auto it = textures.find(property);
  return it == textures.end() ? nullptr : it->second;
}

}  // namespace engine
