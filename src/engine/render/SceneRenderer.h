#pragma once
// The GL renderer behind the Renderer seam: draws every camera's meshes in the opaque, transparent
// and additive passes, then the interface, into an offscreen frame that is multisampled by the
// quality setting, resolved, and copied to the window. The resolved frame stays readable until the
// next Render, which is how screenshots and render tests see exactly what the player saw.
//
// Needs a current GL 3.3 core (or ES 3.0) context for its whole life.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Renderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Screenshot.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/render/UiPainter.h"

namespace engine {

class Camera;
class Material;
class MeshRenderer;

class SceneRenderer : public Renderer {
 public:
  SceneRenderer();
  ~SceneRenderer() override;

  void Render(Scene& scene) override;
  void OnScreenResized(int width, int height) override;

  // Multisample count of the frame (0 or 1: none). Clamped to what the driver offers.
  void SetSamples(int samples);
  int Samples() const { return samples_; }
  // When false, the frame stays offscreen (tests and benchmarks without a visible window).
  bool PresentToWindow = true;
  // When true, a frame drawn from exactly what the last one was drawn from (cameras, lights,
  // meshes and their revisions, materials, matrices, the interface; the clock only where a
  // shader moves with it) is not drawn again: the window keeps showing it, and the frame loop
  // may sleep. Off by default, so every Render of a test or a fixed-length run draws.
  bool SkipUnchangedFrames = false;
  // When true as well, a frame that differs from the last only in part (a glow pulsing, particles,
  // a button's ring) is drawn again only inside the rectangle around what changed, with every
  // camera and the interface cut to it; the rest of the frame is kept from the last one. What is
  // inside comes out as a whole frame would draw it. A software renderer pays for every pixel, so
  // an idle animated screen costs a small part of a full frame.
  bool RedrawChangedOnly = false;
  // The parts the last drawn frame was drawn in (x, y from the bottom left, width, height).
  const std::vector<glm::ivec4>& LastRedrawnRects() const { return lastRedrawn_; }
  bool DrewLastFrame() const override { return drewLastFrame_; }
  // Whether a camera drew into the window in the last frame drawn (not a bare clear of a scene
  // without one, as a loading scene is).
  bool DrewCameras() const { return drewCameras_; }
  void Invalidate() override { invalid_ = true; }

  // The last resolved frame, rows from the top.
  Picture Capture();

  // A named offscreen target a camera can draw into (Camera::TargetTexture) and whose colour
  // texture materials and interface images can show. Made on first use, resized on request.
  RenderTarget& NamedTarget(const std::string& name, int width, int height);
  std::shared_ptr<Texture> NamedTexture(const std::string& name) const;
  // The blurred backdrop behind popups: at the next frame, once the 3D picture is drawn and before
  // the interface goes over it, a copy at 1/downscale size is blurred into the named target with
  // `iterations` four-tap cone passes, pass i sampling spread × i + 0.5 texels out. The target's
  // texture (NamedTexture) can be shown by an interface image; it is made on the first request.
  void RequestBlur(const std::string& name, int downscale = 4, int iterations = 3, float spread = 0.6f);
  bool BlurPending() const { return blur_.pending; }
  // The same at once, from the last finished frame (interface included).
  std::shared_ptr<Texture> BlurFrameInto(const std::string& name, int downscale = 4, int iterations = 3,
                                         float spread = 0.6f);
  // The pixels of a named target, rows from the top; empty when there is no such target.
  Picture CaptureTarget(const std::string& name);

  ShaderLibrary& Shaders() { return shaders_; }
  UiPainter& Painter() { return painter_; }

  // Statistics of the last frame.
  int DrawCalls() const { return drawCalls_; }
  // GL errors seen in the last frame ("" when none).
  const std::string& LastErrors() const { return lastErrors_; }

 private:
  struct Item {
    MeshRenderer* renderer;
    const Material* material;
    glm::mat4 model;
    float distance;
  };
  void EnsureTargets(int width, int height);
  // Draws what the camera sees; without `glow` the additive pass is left for DrawGlow.
  void DrawCamera(Scene& scene, Camera& camera, int width, int height, bool glow = true);
  // The additive pass of the last DrawCamera, over what is drawn (its depth buffer still bound).
  void DrawGlow(Camera& camera);
  // `windowCameras`: whether the cameras drawing into the window count (not under a full backdrop).
  // Fills prints_ with what each drawn mesh is drawn from and where it lands on the screen, and
  // viewHash_ with what every pixel depends on (size, cameras, lights).
  uint64_t Fingerprint(Scene& scene, const std::vector<Camera*>& cameras, bool windowCameras, int width,
                       int height);
  // The rectangles (x, y, w, h in pixels, at most four) that changed since the last drawn frame,
  // from the prints of both; empty when nothing did.
  std::vector<glm::ivec4> ChangedRects(const std::vector<UiPainter::QuadPrint>& quads, int width, int height) const;
  void DrawItem(const Item& item, const glm::mat4& viewProj, const glm::vec3& cameraPos);
  // Opaque items in draw order, with every run of items of one mesh and one look (materials equal
  // but for their colour and emission) drawn as one instanced draw.
  void DrawOpaque(const glm::mat4& viewProj, const glm::vec3& cameraPos);
  void SetFrameUniforms(Shader& shader, const glm::mat4& viewProj, const glm::vec3& cameraPos);
  void ApplyMaterial(Shader& shader, const Material& material);

  ShaderLibrary shaders_;
  UiPainter painter_;
  RenderTarget multisampled_;
  RenderTarget resolved_;
  std::map<std::string, std::unique_ptr<RenderTarget>> named_;
  std::shared_ptr<Texture> white_;
  std::shared_ptr<Mesh> blurQuad_;
  struct BlurRequest {
    bool pending = false;
    std::string name;
    int downscale = 4, iterations = 3;
    float spread = 0.6f;
  } blur_;
  std::vector<Item> opaque_, transparent_, additive_;
  std::vector<size_t> batchOrder_;
  std::vector<InstanceData> instances_;
  unsigned int instanceBuffer_ = 0;
  unsigned instanceBufferGeneration_ = 0;
  int samples_ = 4;
  int width_ = 0, height_ = 0;
  int drawCalls_ = 0;
  double time_ = 0;
  std::string lastErrors_;
  bool drewLastFrame_ = true;
  bool drewCameras_ = false;
  struct MeshPrint {
    const MeshRenderer* renderer;
    uint64_t hash;
    glm::vec4 bounds;  // x0, y0, x1, y1 in pixels
  };
  std::vector<MeshPrint> prints_, lastPrints_;
  std::vector<UiPainter::QuadPrint> lastQuads_;
  uint64_t viewHash_ = 0, lastViewHash_ = 0;
  bool targetCameras_ = false;  // some camera draws into a named target
  std::vector<glm::ivec4> lastRedrawn_;
  bool invalid_ = true;
  uint64_t lastFingerprint_ = 0;
  // Per-camera light state, read from the scene's Light.
  glm::vec3 lightDir_{0.4f, -0.8f, 0.45f};
  glm::vec3 lightColor_{1.0f};
  glm::vec3 skyColor_{0.52f, 0.55f, 0.62f};
  glm::vec3 groundColor_{0.30f, 0.27f, 0.28f};
};

}  // namespace engine
