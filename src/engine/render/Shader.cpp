/*
 * Compiles GLSL stages and links them into programs, and keeps the counter that tells GL objects
 * of the current context from those of an ended one. Build compiles both stages and passes them to
 * Link; code that shares stages between programs calls CompileStage and Link itself. Link stamps
 * the program with the current generation, and that stamp later decides whether its id may still
 * be deleted. Uniform needs a successful link first.
 */
#include "engine/render/Shader.h"

#include <vector>

namespace engine {

// Drains the pending error flags, since glGetError hands back one per call, into a line such as
// "draw: GL_INVALID_ENUM". The result is empty when there were none, and the cap of 16 ends the
// loop if the driver keeps reporting.
std::string TakeGLErrors(const char* where) {
  std::string out;
  for (int guard = 0; guard < 16; ++guard) {
    GLenum e = glGetError();
    if (e == GL_NO_ERROR) break;
    if (out.empty()) out = std::string(where) + ":";
    switch (e) {
      case GL_INVALID_ENUM: out += " GL_INVALID_ENUM"; break;
      case GL_INVALID_VALUE: out += " GL_INVALID_VALUE"; break;
      case GL_INVALID_OPERATION: out += " GL_INVALID_OPERATION"; break;
      case GL_INVALID_FRAMEBUFFER_OPERATION: out += " GL_INVALID_FRAMEBUFFER_OPERATION"; break;
      case GL_OUT_OF_MEMORY: out += " GL_OUT_OF_MEMORY"; break;
      default: out += " GL_ERROR_" + std::to_string(e); break;
    }
  }
  return out;
}

// Counting starts at 1, so the generation 0 of a shader not yet linked matches no context.
unsigned& GenerationCounter() {
  static unsigned generation = 1;
  return generation;
}

unsigned GLContextGeneration() { return GenerationCounter(); }
// After this, objects stamped earlier skip their glDelete calls: the next context may have given
// the same ids to other objects.
void EndGLContext() { ++GenerationCounter(); }

Shader::~Shader() {
  if (program && generation == GLContextGeneration()) glDeleteProgram(program);
}

std::string Shader::VersionHeader() {
  // epoxy tells us whether the current context is GLES.
  if (!epoxy_is_desktop_gl()) return "#version 300 es\nprecision highp float;\nprecision mediump int;\n";
  return "#version 330 core\n";
}

GLuint Shader::CompileStage(GLenum type, const std::string& body, std::string* error) {
  const std::string source = VersionHeader() + body;
  GLuint s = glCreateShader(type);
  const char* src = source.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The length includes the closing zero and can be 0 when there is no log; one zeroed char at
    // least keeps data() a valid empty string.
    std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
    glGetShaderInfoLog(s, len, nullptr, log.data());
    if (error) *error = std::string(type == GL_VERTEX_SHADER ? "vertex: " : "fragment: ") + log.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool Shader::Build(const std::string& shaderName, const std::string& vertexBody,
                   const std::string& fragmentBody, std::string* error) {
  GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexBody, error);
  if (!vs) return false;
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentBody, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  const bool linked = Link(shaderName, vs, fs, error);
  // Link has detached both stages whether or not it succeeded, so they are freed here at once.
  glDeleteShader(vs);
  glDeleteShader(fs);
  return linked;
}

bool Shader::Link(const std::string& shaderName, GLuint vs, GLuint fs, std::string* error) {
  name = shaderName;
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // Fixed attribute slots so one vertex layout serves every program (ES 3.0 has no layout(location)
  // on inputs of older drivers we care about, so bind them before linking).
  glBindAttribLocation(p, 0, "aPosition");
  glBindAttribLocation(p, 1, "aNormal");
  glBindAttribLocation(p, 2, "aUV");
  glBindAttribLocation(p, 3, "aColor");
  // Per-copy inputs of instanced draws (Mesh::DrawInstanced).
  static const char* const INSTANCE_INPUTS[] = {"iModel0", "iModel1", "iModel2", "iModel3", "iNormal0",
                                                "iNormal1", "iNormal2", "iColor", "iEmission"};
  // Slots 4 to 7 take the model columns, 8 to 10 the normal matrix, 11 the colour and 12 the
  // emission. Binding a name the program lacks is harmless.
  for (GLuint k = 0; k < 9; ++k) glBindAttribLocation(p, 4 + k, INSTANCE_INPUTS[k]);
  glLinkProgram(p);
  // The stages may serve other programs; a linked program needs them no longer.
  glDetachShader(p, vs);
  glDetachShader(p, fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
    glGetProgramInfoLog(p, len, nullptr, log.data());
    if (error) *error = std::string("link: ") + log.data();
    glDeleteProgram(p);
    return false;
  }
  // The former program goes only once the new one has linked, so a failed relink leaves it usable.
  if (program && generation == GLContextGeneration()) glDeleteProgram(program);
  program = p;
  generation = GLContextGeneration();
  // Locations hold for one linked program only.
  uniforms.clear();
  return true;
}

void Shader::Use() const { glUseProgram(program); }

GLint Shader::Uniform(const char* uniformName) {
  auto it = uniforms.find(uniformName);
  if (it != uniforms.end()) return it->second;
  // A missing uniform gives -1, which is cached too; glUniform calls ignore that location.
  GLint loc = glGetUniformLocation(program, uniformName);
  uniforms.emplace(uniformName, loc);
  return loc;
}

}  // namespace engine
