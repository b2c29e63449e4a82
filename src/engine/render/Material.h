#pragma once
// A material: which built-in shader draws it, which pass it belongs to, and named properties.
// Game code reads and writes properties by the names its materials use ("_Color", "_EmissionColor",
// "_MainTex", "_SubTex", "_Grad", ...). A material knows nothing of GL, so game logic can drive it in
// headless runs; the renderer looks the shader up by name when it draws.
#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"

namespace engine {

// Draw order: opaque first (front to back, depth written), then transparent (back to front, blended,
// no depth write), then additive glows.
enum class RenderQueue { Opaque = 0, Transparent = 1, Additive = 2 };

// Built-in shaders (see ShaderLibrary):
//   "Lit"        soft directional + ambient + specular; _Color × vertex colour × _MainTex, + _EmissionColor
//   "Unlit"      _Color × vertex colour × _MainTex, alpha kept (walls)
//   "Glow"       radial glow from uv.y (goal square), coloured by _Color and _EmissionColor
//   "Background" _MainTex blended over _SubTex by _Grad (1 = all _SubTex)
//   "Gradient"   vertical two-colour gradient _TopColor → _BottomColor
class Material {
 public:
  Material() = default;
  explicit Material(std::string shaderName, RenderQueue queue = RenderQueue::Opaque)
      : shader(std::move(shaderName)), queue(queue) {}

  std::string shader = "Lit";
  RenderQueue queue = RenderQueue::Opaque;
  bool cullBack = true;
  std::string name;

  static constexpr const char* COLOR = "_Color";
  static constexpr const char* EMISSION = "_EmissionColor";
  static constexpr const char* MAIN_TEX = "_MainTex";
  static constexpr const char* SUB_TEX = "_SubTex";
  static constexpr const char* GRAD = "_Grad";

  void SetColor(const std::string& property, glm::vec4 value) { colors[property] = value; }
  // `fallback` for a property never set (the main colour falls back to white).
  glm::vec4 GetColor(const std::string& property, glm::vec4 fallback = glm::vec4(0, 0, 0, 1)) const;
  bool HasColor(const std::string& property) const { return colors.count(property) != 0; }

  void SetFloat(const std::string& property, float value) { floats[property] = value; }
  float GetFloat(const std::string& property, float fallback = 0.0f) const;
  bool HasFloat(const std::string& property) const { return floats.count(property) != 0; }

  void SetTexture(const std::string& property, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> GetTexture(const std::string& property) const;

  // The main colour, "_Color", white when unset.
  glm::vec4 Color() const { return GetColor(COLOR, glm::vec4(1)); }
  void SetMainColor(glm::vec4 c) { SetColor(COLOR, c); }

  // A separate instance with the same shader and properties (a renderer's own material).
  std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

  const std::map<std::string, glm::vec4>& Colors() const { return colors; }
  const std::map<std::string, float>& Floats() const { return floats; }
  const std::map<std::string, std::shared_ptr<Texture>>& Textures() const { return textures; }

 private:
  std::map<std::string, glm::vec4> colors;
  std::map<std::string, float> floats;
  std::map<std::string, std::shared_ptr<Texture>> textures;
};

}  // namespace engine
