#include "engine/render/ShaderLibrary.h"

#include <stdexcept>
#include <string_view>

namespace engine {

namespace {

// Every 3D program shares this vertex stage. An instanced draw takes the model, the normal matrix
// and the material's colour and emission from per-copy inputs instead of uniforms (then left white
// and black, so both ways give the same colour). Tint and emission are one value per copy: flat,
// so the rasterizer sets up no interpolation for them (a software renderer pays that per triangle).
const char* MESH_VS = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec2 aUV;
in vec4 aColor;
in vec4 iModel0;
in vec4 iModel1;
in vec4 iModel2;
in vec4 iModel3;
in vec4 iNormal0;
in vec4 iNormal1;
in vec4 iNormal2;
in vec4 iColor;
in vec4 iEmission;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform int uInstanced;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
flat out vec4 vTint;
flat out vec3 vEmission;
void main() {
  mat4 model = uModel;
  mat3 normalMatrix = uNormalMatrix;
  vTint = vec4(1.0);
  vEmission = vec3(0.0);
  if (uInstanced != 0) {
    model = mat4(iModel0, iModel1, iModel2, iModel3);
    normalMatrix = mat3(iNormal0.xyz, iNormal1.xyz, iNormal2.xyz);
    vTint = iColor;
    vEmission = iEmission.rgb;
  }
  vec4 world = model * vec4(aPosition, 1.0);
  vWorldPos = world.xyz;
  vNormal = normalMatrix * aNormal;
  vUV = aUV;
  vColor = aColor;
  gl_Position = uViewProj * world;
}
)";

// Soft key light with a wrapped diffuse term, a sky/ground ambient, a gentle specular and a faint
// rim, so rounded blocks read well from every side without shadows.
const char* LIT_FS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
flat in vec4 vTint;
flat in vec3 vEmission;
uniform vec4 _Color;
uniform vec4 _EmissionColor;
uniform sampler2D _MainTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uCameraPos;
uniform float _Glossiness;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec3 l = normalize(-uLightDir);
  vec3 v = normalize(uCameraPos - vWorldPos);
  vec4 base = _Color * vTint * vColor * texture(_MainTex, vUV);
  float wrap = 0.35;
  float diffuse = max((dot(n, l) + wrap) / (1.0 + wrap), 0.0);
  vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
  vec3 h = normalize(l + v);
  float highlight = pow(max(dot(n, h), 0.0), mix(8.0, 96.0, _Glossiness)) * (0.08 + 0.35 * _Glossiness);
  float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.12;
  vec3 rgb = base.rgb * (ambient + uLightColor * diffuse) + uLightColor * highlight + vec3(rim);
  rgb += _EmissionColor.rgb + vEmission;
  fragColor = vec4(rgb, base.a);
}
)";

const char* UNLIT_FS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform vec4 _Color;
uniform vec4 _EmissionColor;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() {
  vec4 c = _Color * vColor * texture(_MainTex, vUV);
  fragColor = vec4(c.rgb + _EmissionColor.rgb, c.a);
}
)";

// The goal: bright at the centre (uv.y = 0), fading to the corners (uv.y = 1), with a soft pulse.
const char* GLOW_FS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform vec4 _Color;
uniform vec4 _EmissionColor;
uniform float uTime;
out vec4 fragColor;
void main() {
  float d = clamp(vUV.y, 0.0, 1.0);
  float core = 1.0 - smoothstep(0.0, 0.55, d);
  float halo = pow(1.0 - d, 1.6);
  float pulse = 0.85 + 0.15 * sin(uTime * 3.0);
  vec3 rgb = (_Color.rgb * halo + _EmissionColor.rgb * core) * pulse;
  float a = clamp(halo * _Color.a * vColor.a, 0.0, 1.0);
  fragColor = vec4(rgb * a, a);
}
)";

const char* BACKGROUND_FS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D _MainTex;
uniform sampler2D _SubTex;
uniform float _Grad;
out vec4 fragColor;
void main() {
  vec4 a = texture(_MainTex, vUV);
  vec4 b = texture(_SubTex, vUV);
  fragColor = vec4(mix(a.rgb, b.rgb, clamp(_Grad, 0.0, 1.0)), 1.0);
}
)";

const char* GRADIENT_FS = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform vec4 _TopColor;
uniform vec4 _BottomColor;
out vec4 fragColor;
void main() {
  fragColor = mix(_BottomColor, _TopColor, clamp(vUV.y, 0.0, 1.0)) * vColor;
}
)";

// Interface quads in pixels; uMode 0 = colour texture, 1 = coverage texture (glyphs).
const char* UI_VS = R"(
in vec3 aPosition;
in vec2 aUV;
in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition.xy, 0.0, 1.0);
}
)";

const char* UI_FS = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uMode;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTex, vUV);
  if (uMode == 1) t = vec4(1.0, 1.0, 1.0, t.r);
  fragColor = t * vColor;
}
)";

const char* FULLSCREEN_VS = R"(
in vec3 aPosition;
in vec2 aUV;
out vec2 vUV;
void main() {
  vUV = aUV;
  gl_Position = vec4(aPosition.xy * 2.0, 0.0, 1.0);
}
)";

const char* COPY_FS = R"(
in vec2 vUV;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUV); }
)";

// Four-tap cone filter; uOffset is the tap distance in texels times the texel size.
const char* BLUR_FS = R"(
in vec2 vUV;
uniform sampler2D uTex;
uniform vec2 uOffset;
out vec4 fragColor;
void main() {
  vec4 c = texture(uTex, vUV + vec2(-uOffset.x, -uOffset.y));
  c += texture(uTex, vUV + vec2(-uOffset.x, uOffset.y));
  c += texture(uTex, vUV + vec2(uOffset.x, uOffset.y));
  c += texture(uTex, vUV + vec2(uOffset.x, -uOffset.y));
  fragColor = c * 0.25;
}
)";

struct Source {
  const char* name;
  const char* vs;
  const char* fs;
};

const Source SOURCES[] = {
    {"Lit", MESH_VS, LIT_FS},           {"Unlit", MESH_VS, UNLIT_FS},
    {"Glow", MESH_VS, GLOW_FS},         {"Background", MESH_VS, BACKGROUND_FS},
    {"Gradient", MESH_VS, GRADIENT_FS}, {"UI", UI_VS, UI_FS},
    {"Copy", FULLSCREEN_VS, COPY_FS},   {"Blur", FULLSCREEN_VS, BLUR_FS},
};

}  // namespace

bool ShaderLibrary::Has(const std::string& name) const {
  for (const Source& s : SOURCES)
    if (name == s.name) return true;
  return false;
}

bool ShaderLibrary::AnimatesWithTime(const std::string& name) {
  for (const Source& s : SOURCES)
    if (name == s.name)
      return std::string_view(s.vs).find("uTime") != std::string_view::npos ||
             std::string_view(s.fs).find("uTime") != std::string_view::npos;
  return false;
}

ShaderLibrary::~ShaderLibrary() {
  if (generation != GLContextGeneration()) return;
  for (auto& [key, stage] : stages) glDeleteShader(stage);
}

void ShaderLibrary::ForgetOtherContext() {
  if (generation == GLContextGeneration()) return;
  // Made under a context now gone: nothing to delete, everything to make again.
  byName.clear();
  programs.clear();
  stages.clear();
  generation = GLContextGeneration();
}

GLuint ShaderLibrary::Stage(GLenum type, const char* body) {
  auto key = std::make_pair(type, std::string(body));
  auto it = stages.find(key);
  if (it != stages.end()) return it->second;
  std::string error;
  const GLuint stage = Shader::CompileStage(type, body, &error);
  if (!stage) throw std::runtime_error("a built-in shader failed to compile: " + error);
  ++stagesCompiled;
  stages.emplace(std::move(key), stage);
  return stage;
}

Shader& ShaderLibrary::Get(const std::string& name) {
  ForgetOtherContext();
  auto it = byName.find(name);
  if (it != byName.end()) return *it->second;
  const Source* src = nullptr;
  for (const Source& s : SOURCES)
    if (name == s.name) src = &s;
  if (!src) return Get("Unlit");
  auto key = std::make_pair(std::string(src->vs), std::string(src->fs));
  auto program = programs.find(key);
  if (program == programs.end()) {
    auto shader = std::make_unique<Shader>();
    std::string error;
    try {
      if (!shader->Link(name, Stage(GL_VERTEX_SHADER, src->vs), Stage(GL_FRAGMENT_SHADER, src->fs), &error))
        throw std::runtime_error(error);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error("shader \"" + name + "\" failed to build: " + e.what());
    }
    ++programsLinked;
    program = programs.emplace(key, std::move(shader)).first;
  }
  byName.emplace(name, program->second.get());
  return *program->second;
}

}  // namespace engine
