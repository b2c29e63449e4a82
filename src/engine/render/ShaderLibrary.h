#pragma once
// The built-in shaders, compiled on first use in the current GL context.
#include <map>
#include <memory>
#include <string>

#include "engine/render/Shader.h"

namespace engine {

class ShaderLibrary {
 public:
  // The program for a built-in name ("Lit", "Unlit", "Glow", "Background", "Gradient", "UI",
  // "Blur", "Copy"); an unknown name falls back to "Unlit". Throws std::runtime_error with the
  // driver's log if a built-in fails to compile, which means the driver lacks GLSL 3.30 / ES 3.00.
  Shader& Get(const std::string& name);
  bool Has(const std::string& name) const;
  // Whether the shader moves by itself with the clock (reads uTime), so a frame drawing it is
  // never the same as the one before.
  static bool AnimatesWithTime(const std::string& name);

 private:
  std::map<std::string, std::unique_ptr<Shader>> shaders;
};

}  // namespace engine
