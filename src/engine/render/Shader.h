#pragma once
// A linked GL program with a cache of uniform locations. Sources are written in the subset shared by
// desktop GLSL 3.30 and GLSL ES 3.00; the version line is added here so one source serves both.
#include <string>
#include <unordered_map>

#include "engine/render/GL.h"

namespace engine {

class Shader {
 public:
  Shader() = default;
  ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Compiles and links; on failure returns false and fills `error` with the driver's log.
  bool Build(const std::string& name, const std::string& vertexBody, const std::string& fragmentBody,
             std::string* error);
  // Links two stages already compiled (CompileStage); the stages stay the caller's.
  bool Link(const std::string& name, GLuint vertexStage, GLuint fragmentStage, std::string* error);
  // One stage from a body without its version line; 0 with the driver's log in `error` on failure.
  static GLuint CompileStage(GLenum type, const std::string& body, std::string* error);
  void Use() const;
  GLint Uniform(const char* name);
  GLuint Program() const { return program; }
  const std::string& Name() const { return name; }

  // "#version 330 core" on desktop, "#version 300 es" on GLES, plus default precisions.
  static std::string VersionHeader();

 private:
  GLuint program = 0;
  unsigned generation = 0;
  std::string name;
  std::unordered_map<std::string, GLint> uniforms;
};

}  // namespace engine
