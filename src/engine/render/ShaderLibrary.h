#pragma once
// The built-in shaders, compiled on first use in the current GL context. Stages and programs are
// kept by their source, so a vertex stage several programs share compiles once, and two names of the
// same program link once (a software renderer spends much of its start-up compiling).
#include <map>
#include <memory>
#include <string>
#include <utility>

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

  ShaderLibrary() = default;
  ~ShaderLibrary();
  ShaderLibrary(const ShaderLibrary&) = delete;
  ShaderLibrary& operator=(const ShaderLibrary&) = delete;

  // Stages compiled and programs linked in this library so far (for tests and traces).
  int StagesCompiled() const { return stagesCompiled; }
  int ProgramsLinked() const { return programsLinked; }

 private:
  void ForgetOtherContext();
  GLuint Stage(GLenum type, const char* body);

  unsigned generation = 0;  // the GL context the objects below belong to
  std::map<std::string, Shader*> byName;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<Shader>> programs;  // by (vertex, fragment) source
  std::map<std::pair<GLenum, std::string>, GLuint> stages;
  int stagesCompiled = 0, programsLinked = 0;
};

}  // namespace engine
