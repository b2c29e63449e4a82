/*
 * Draws a scene's frame: cameras with a named target first, then the window's cameras, then the
 * interface on top. Render drives it all; it lays the interface out, hashes everything that shapes
 * the picture, and either keeps the last frame, redraws a few changed rectangles or draws it
 * whole. DrawCamera sorts meshes into three lists, draws opaque ones in instanced batches and the
 * rest singly. The picture ends up in resolved_, which captures, blurs and the window copy read.
 * The light, time and item lists are members refilled as the frame goes, so the helpers rely on
 * being called in Render's order.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/platform/Log.h"
#include "engine/render/FrameHash.h"
#include "engine/render/GL.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UiRender.h"

namespace engine {

namespace {

// A negative determinant means an odd number of flipped axes: scale (-1, 1, 1) gives -1 and is
// mirrored, (-1, -1, 1) gives 1 and is not.
bool Mirrored(const glm::mat4& model) { return glm::determinant(glm::mat3(model)) < 0; }

// Two materials draw alike but for the colour and emission an instanced copy carries.
bool SameLook(const Material& a, const Material& b) {
  if (&a == &b) return true;
  if (a.shader != b.shader || a.cullBack != b.cullBack || a.queue != b.queue) return false;
  if (a.GetTexture(Material::MAIN_TEX) != b.GetTexture(Material::MAIN_TEX) ||
      a.GetTexture(Material::SUB_TEX) != b.GetTexture(Material::SUB_TEX) || a.Floats() != b.Floats())
    return false;
  auto other = [](const std::map<std::string, glm::vec4>& colors, const std::map<std::string, glm::vec4>& with) {
    for (const auto& [name, value] : colors) {
      if (name == Material::COLOR || name == Material::EMISSION) continue;
      auto it = with.find(name);
      if (it == with.end() || it->second != value) return false;
    }
    return true;
  };
  // Checked both ways, so a colour that just one of the materials has also counts as a difference.
  return other(a.Colors(), b.Colors()) && other(b.Colors(), a.Colors());
}

}  // namespace

SceneRenderer::SceneRenderer() : white_(Texture::White()) {}

SceneRenderer::~SceneRenderer() {
  // The buffer name means something only in the context that made it, so after a context change it
  // is left alone.
  if (instanceBuffer_ && instanceBufferGeneration_ == GLContextGeneration()) glDeleteBuffers(1, &instanceBuffer_);
}

void SceneRenderer::SetSamples(int samples) {
  // One sample is the same as none, so 1 and negative counts become 0, which draws straight into
  // resolved_.
  samples = std::max(0, samples == 1 ? 0 : samples);
  if (samples == samples_) return;
  samples_ = samples;
  multisampled_.Release();  // remade at the next frame
}

void SceneRenderer::OnScreenResized(int, int) {
  // Targets follow the screen size at the next frame.
}

void SceneRenderer::EnsureTargets(int width, int height) {
  if (resolved_.Width() != width || resolved_.Height() != height || !resolved_.Valid()) {
    if (!resolved_.Create(width, height, true, 0))
      throw std::runtime_error("cannot create a " + std::to_string(width) + "x" + std::to_string(height) +
                               " frame buffer");
    // The multisampled target has to match resolved_ in size for the resolve, so it is remade
    // along with it.
    multisampled_.Release();
  }
  if (samples_ > 0 && (multisampled_.Width() != width || multisampled_.Height() != height || !multisampled_.Valid())) {
    if (!multisampled_.Create(width, height, true, samples_)) {
      Log::Info("multisampling x" + std::to_string(samples_) + " is not available; drawing without it");
      // From here Render draws into resolved_. A later SetSamples with the same count tries again,
      // since it now differs from 0.
      samples_ = 0;
    }
  }
}

// Finds or makes the target and remakes it when the size differs. Each one sits behind a
// unique_ptr, so a reference handed out earlier survives new names being added; BlurFrameInto
// holds two at once. A failed creation is logged and the empty target still returned, so callers
// check Valid().
RenderTarget& SceneRenderer::NamedTarget(const std::string& name, int width, int height) {
  auto& slot = named_[name];
  if (!slot) slot = std::make_unique<RenderTarget>();
  if (slot->Width() != width || slot->Height() != height || !slot->Valid()) {
    if (!slot->Create(width, height, true, 0)) Log::Error("cannot create render target \"" + name + "\"");
    if (slot->ColorTexture()) slot->ColorTexture()->name = name;
  }
  return *slot;
}

std::shared_ptr<Texture> SceneRenderer::NamedTexture(const std::string& name) const {
  // Looks up with find, as indexing would add an empty slot for an unknown name.
  auto it = named_.find(name);
  return it == named_.end() || !it->second->Valid() ? nullptr : it->second->ColorTexture();
}

// Sets uniforms on the program in use, so sh.Use() must come first. Every value is written even
// when the material lacks it, because uniforms keep their value between draws and the previous
// material's would show through.
void SceneRenderer::ApplyMaterial(Shader& sh, const Material& m) {
  const glm::vec4 color = m.Color();
  glUniform4fv(sh.Uniform("_Color"), 1, glm::value_ptr(color));
  const glm::vec4 emission = m.GetColor(Material::EMISSION, glm::vec4(0, 0, 0, 1));
  glUniform4fv(sh.Uniform("_EmissionColor"), 1, glm::value_ptr(emission));
  const glm::vec4 top = m.GetColor("_TopColor", glm::vec4(1));
  const glm::vec4 bottom = m.GetColor("_BottomColor", glm::vec4(1));
  glUniform4fv(sh.Uniform("_TopColor"), 1, glm::value_ptr(top));
  glUniform4fv(sh.Uniform("_BottomColor"), 1, glm::value_ptr(bottom));
  glUniform1f(sh.Uniform("_Grad"), m.GetFloat(Material::GRAD, 0.0f));
  glUniform1f(sh.Uniform("_Glossiness"), m.GetFloat("_Glossiness", 0.5f));
  std::shared_ptr<Texture> mainTex = m.GetTexture(Material::MAIN_TEX);
  std::shared_ptr<Texture> subTex = m.GetTexture(Material::SUB_TEX);
  (mainTex ? mainTex : white_)->Bind(0);
  (subTex ? subTex : white_)->Bind(1);
  glUniform1i(sh.Uniform("_MainTex"), 0);
  glUniform1i(sh.Uniform("_SubTex"), 1);
}

// Passes on the light and time that Render stored at the start of the frame; like ApplyMaterial,
// it needs the program to be in use already.
void SceneRenderer::SetFrameUniforms(Shader& sh, const glm::mat4& viewProj, const glm::vec3& cameraPos) {
  glUniformMatrix4fv(sh.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(sh.Uniform("uLightDir"), 1, glm::value_ptr(lightDir_));
  glUniform3fv(sh.Uniform("uLightColor"), 1, glm::value_ptr(lightColor_));
  glUniform3fv(sh.Uniform("uSkyColor"), 1, glm::value_ptr(skyColor_));
  glUniform3fv(sh.Uniform("uGroundColor"), 1, glm::value_ptr(groundColor_));
  glUniform3fv(sh.Uniform("uCameraPos"), 1, glm::value_ptr(cameraPos));
  glUniform1f(sh.Uniform("uTime"), static_cast<float>(time_));
}

void SceneRenderer::DrawItem(const Item& item, const glm::mat4& viewProj, const glm::vec3& cameraPos) {
  const Material& m = *item.material;
  Shader& sh = shaders_.Get(m.shader);
  sh.Use();
  glUniformMatrix4fv(sh.Uniform("uModel"), 1, GL_FALSE, glm::value_ptr(item.model));
  // The inverse transpose keeps normals at right angles to surfaces under uneven scale: stretching
  // x by 2 multiplies a normal's x by 0.5.
  const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
  glUniformMatrix3fv(sh.Uniform("uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
  // DrawOpaque leaves this at 1 on the same program after a batch, so it must be cleared for a
  // single draw.
  glUniform1i(sh.Uniform("uInstanced"), 0);
  SetFrameUniforms(sh, viewProj, cameraPos);
  ApplyMaterial(sh, m);
  // A mirrored model matrix turns the winding round.
  const bool mirrored = Mirrored(item.model);
  if (m.cullBack) {
    glEnable(GL_CULL_FACE);
    // Unmirrored front faces wind clockwise here, the opposite of GL's default.
    glFrontFace(mirrored ? GL_CCW : GL_CW);
  } else {
    glDisable(GL_CULL_FACE);
  }
  item.renderer->GetMesh()->Draw();
  ++drawCalls_;
}

// Takes the first item not yet drawn and gathers the later ones that can share its draw call. With
// meshes A, B, A of one look and order, items 0 and 2 go out as a batch and item 1 alone. This
// departs from the front-to-back order, which the depth test allows for opaque meshes.
void SceneRenderer::DrawOpaque(const glm::mat4& viewProj, const glm::vec3& cameraPos) {
  // Only the lit program takes its colours per copy; the others draw one by one.
  auto batchable = [](const Item& item) { return item.material->shader == "Lit" && item.renderer->GetMesh(); };
  std::vector<bool> drawn(opaque_.size(), false);
  for (size_t i = 0; i < opaque_.size(); ++i) {
    if (drawn[i]) continue;
    const Item& first = opaque_[i];
    batchOrder_.clear();
    batchOrder_.push_back(i);
    // Testing the first item is enough: the others must have its mesh, and SameLook compares the
    // shader.
    if (batchable(first)) {
      // Items are sorted by sorting order first, so a batch never crosses one.
      for (size_t j = i + 1; j < opaque_.size() && opaque_[j].renderer->SortingOrder == first.renderer->SortingOrder; ++j) {
        const Item& item = opaque_[j];
        if (!drawn[j] && item.renderer->GetMesh() == first.renderer->GetMesh() &&
            Mirrored(item.model) == Mirrored(first.model) && SameLook(*item.material, *first.material)) {
          batchOrder_.push_back(j);
        }
      }
    }
    for (size_t k : batchOrder_) drawn[k] = true;
    if (batchOrder_.size() == 1) {
      DrawItem(first, viewProj, cameraPos);
      continue;
    }
    instances_.clear();
    for (size_t k : batchOrder_) {
      const Item& item = opaque_[k];
      InstanceData d;
      for (int c = 0; c < 4; ++c) d.model[c] = item.model[c];
      const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
      for (int c = 0; c < 3; ++c) d.normal[c] = glm::vec4(normalMatrix[c], 0);
      d.color = item.material->Color();
      d.emission = item.material->GetColor(Material::EMISSION, glm::vec4(0, 0, 0, 1));
      instances_.push_back(d);
    }
    // A name from an earlier context is forgotten rather than deleted, and a new buffer is made in
    // the current one.
    if (instanceBuffer_ && instanceBufferGeneration_ != GLContextGeneration()) instanceBuffer_ = 0;
    if (!instanceBuffer_) {
      glGenBuffers(1, &instanceBuffer_);
      instanceBufferGeneration_ = GLContextGeneration();
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // Replaces the buffer's whole contents, so one buffer serves each batch in turn, whatever its
    // size.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(InstanceData)), instances_.data(),
                 GL_STREAM_DRAW);
    const Material& m = *first.material;
    Shader& sh = shaders_.Get(m.shader);
    sh.Use();
    glUniform1i(sh.Uniform("uInstanced"), 1);
    SetFrameUniforms(sh, viewProj, cameraPos);
    ApplyMaterial(sh, m);
    // Each copy brings its own colour and emission.
    const glm::vec4 white(1), black(0, 0, 0, 1);
    // Must come after ApplyMaterial, which has just set these two from the first item's material.
    glUniform4fv(sh.Uniform("_Color"), 1, glm::value_ptr(white));
    glUniform4fv(sh.Uniform("_EmissionColor"), 1, glm::value_ptr(black));
    if (m.cullBack) {
      glEnable(GL_CULL_FACE);
      // One winding holds for the whole draw call, which is why mirrored and unmirrored items are
      // not batched together.
      glFrontFace(Mirrored(first.model) ? GL_CCW : GL_CW);
    } else {
      glDisable(GL_CULL_FACE);
    }
    first.renderer->GetMesh()->DrawInstanced(instanceBuffer_, static_cast<int>(instances_.size()));
    ++drawCalls_;
  }
}

// Clears and draws into whatever framebuffer is bound, so the caller binds it first. With glow
// false the additive items are still collected, and the caller can draw them later with DrawGlow.
void SceneRenderer::DrawCamera(Scene& scene, Camera& camera, int width, int height, bool glow) {
  const glm::mat4 viewProj = camera.ViewProjectionMatrix();
  const glm::vec3 cameraPos = camera.Object().GetTransform().Position();
  const glm::vec3 forward = camera.Object().GetTransform().Forward();

  opaque_.clear();
  transparent_.clear();
  additive_.clear();
  for (MeshRenderer* r : scene.FindObjectsOfType<MeshRenderer>()) {
    if (!r->IsActiveAndEnabled() || !r->GetMesh() || !r->ActiveMaterial()) continue;
    const int layer = r->Object().Layer();
    // The range is tested before the shift, which is undefined for a negative count or one of 32
    // and more. Layer 3 tests mask bit 8.
    if (layer < 0 || layer > 31 || !(camera.CullingMask & (1u << layer))) continue;
    Item item{r, r->ActiveMaterial(), r->Object().GetTransform().WorldMatrix(), 0};
    // Depth along the view direction, not the straight distance: for a camera at the origin
    // looking along z, an object at (5, 0, 3) has 3.
    item.distance = glm::dot(glm::vec3(item.model[3]) - cameraPos, forward);
    switch (item.material->queue) {
      case RenderQueue::Opaque: opaque_.push_back(item); break;
      case RenderQueue::Transparent: transparent_.push_back(item); break;
      case RenderQueue::Additive: additive_.push_back(item); break;
    }
  }
  // Near meshes first, so the depth test can reject what they hide before it is shaded.
  auto frontToBack = [](const Item& a, const Item& b) {
    if (a.renderer->SortingOrder != b.renderer->SortingOrder) return a.renderer->SortingOrder < b.renderer->SortingOrder;
    return a.distance < b.distance;
  };
  // Blending builds on what is already there, so far items must be drawn before near ones.
  auto backToFront = [](const Item& a, const Item& b) {
    if (a.renderer->SortingOrder != b.renderer->SortingOrder) return a.renderer->SortingOrder < b.renderer->SortingOrder;
    return a.distance > b.distance;
  };
  // A stable sort keeps ties in the order they were found, so items at equal distance don't swap
  // places through sorting.
  std::stable_sort(opaque_.begin(), opaque_.end(), frontToBack);
  std::stable_sort(transparent_.begin(), transparent_.end(), backToFront);
  std::stable_sort(additive_.begin(), additive_.end(), backToFront);

  glViewport(0, 0, width, height);
  glClearColor(camera.BackgroundColor.r, camera.BackgroundColor.g, camera.BackgroundColor.b,
               camera.BackgroundColor.a);
  glClearDepth(1.0);
  // glClear obeys the depth mask and the scissor box. The mask must be on here, which is why this
  // method and DrawGlow turn it back on at their end; the scissor keeps a partial redraw inside
  // its part.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  DrawOpaque(viewProj, cameraPos);

  // Transparent items are still tested against the opaque depth but don't write their own, so they
  // don't cut holes in one another.
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage adds up: 0.5 drawn over an opaque 1 stays 1, where
  // the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (const Item& item : transparent_) DrawItem(item, viewProj, cameraPos);

  if (glow) DrawGlow(camera);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

// Draws the additive items left by the latest DrawCamera, so it must be called for that same
// camera before another one refills the list. It sets all its state itself, because Render also
// calls it after a blur, which turns depth testing and blending off.
void SceneRenderer::DrawGlow(Camera& camera) {
  const glm::mat4 viewProj = camera.ViewProjectionMatrix();
  const glm::vec3 cameraPos = camera.Object().GetTransform().Position();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // The glow shaders write premultiplied colour, so light adds up.
  glBlendFunc(GL_ONE, GL_ONE);
  for (const Item& item : additive_) DrawItem(item, viewProj, cameraPos);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

namespace {

// Where a mesh lands on the screen (x0, y0, x1, y1 in pixels): its bounds through the camera, the
// whole screen when any corner lies behind the camera.
glm::vec4 ScreenBounds(const Mesh& mesh, const glm::mat4& viewProjModel, int width, int height) {
  const glm::vec3 lo = mesh.BoundsMin(), hi = mesh.BoundsMax();
  glm::vec2 a(1e30f), b(-1e30f);
  for (int i = 0; i < 8; ++i) {
    // The three bits of i pick the corner: i = 5 takes the high x, low y and high z.
    const glm::vec4 p = viewProjModel * glm::vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1);
    // Dividing by a w of zero or less would throw the point to infinity or flip it to the other
    // side.
    if (p.w <= 1e-5f) return {0, 0, static_cast<float>(width), static_cast<float>(height)};
    const glm::vec2 ndc = glm::vec2(p) / p.w;
    a = glm::min(a, ndc);
    b = glm::max(b, ndc);
  }
  const glm::vec2 size(static_cast<float>(width), static_cast<float>(height));
  // Maps -1..1 to pixels, with y counted from the bottom: 0.5 on a screen 800 wide gives (0.25 +
  // 0.5) * 800 = 600.
  return glm::vec4((a * 0.5f + 0.5f) * size, (b * 0.5f + 0.5f) * size);
}

// Extends rect to take in the other one. An empty rect is replaced rather than joined, or the (0,
// 0, 0, 0) it starts from would pull every result to the corner of the screen.
void Grow(glm::vec4& rect, const glm::vec4& with) {
  if (with.z <= with.x || with.w <= with.y) return;
  if (rect.z <= rect.x || rect.w <= rect.y) {
    rect = with;
    return;
  }
  rect = glm::vec4(glm::min(glm::vec2(rect), glm::vec2(with)), glm::max(glm::vec2(rect.z, rect.w), glm::vec2(with.z, with.w)));
}

}  // namespace

// Hashes what the frame is made from; an input left out here would let a changed frame pass as
// unchanged. Along the way it fills viewHash_, targetCameras_ and prints_, which Render and
// ChangedRects use afterwards. The interface must be laid out before this, as its fingerprint goes
// in last.
uint64_t SceneRenderer::Fingerprint(Scene& scene, const std::vector<Camera*>& cameras, bool windowCameras,
                                    int width, int height) {
  FrameHash h;
  h.Value(width);
  h.Value(height);
  h.Value(samples_);
  h.Value(windowCameras);
  h.Value(lightDir_);
  h.Value(lightColor_);
  h.Value(skyColor_);
  h.Value(groundColor_);
  uint32_t seen = 0;  // layers some camera draws
  targetCameras_ = false;
  for (const Camera* c : cameras) {
    // Window cameras that won't be drawn are left out, so their moves, and meshes only they see,
    // cause no redraw.
    if (!windowCameras && c->TargetTexture.empty()) continue;
    h.Value(c);
    h.Value(c->Depth);
    h.Value(c->CullingMask);
    h.Value(c->BackgroundColor);
    h.Text(c->TargetTexture);
    h.Value(c->ViewProjectionMatrix());
    h.Value(c->Object().GetTransform().Position());
    seen |= c->CullingMask;
    targetCameras_ = targetCameras_ || !c->TargetTexture.empty();
  }
  // Taken before any mesh goes in: it covers size, samples, light and cameras, whose change can
  // affect every pixel.
  viewHash_ = h.Result();
  prints_.clear();
  bool clockShown = false;
  for (MeshRenderer* r : scene.FindObjectsOfType<MeshRenderer>()) {
    if (!r->IsActiveAndEnabled() || !r->GetMesh() || !r->ActiveMaterial()) continue;
    const int layer = r->Object().Layer();
    if (layer < 0 || layer > 31 || !(seen & (1u << layer))) continue;
    const Material& m = *r->ActiveMaterial();
    // Each mesh has a hash of its own, so ChangedRects can tell which ones changed.
    FrameHash item;
    item.Value(r);
    item.Value(layer);
    item.Value(r->SortingOrder);
    item.Value(r->GetMesh().get());
    // The pointer can stay the same while the contents change, so the revision goes in beside it;
    // textures get the same below.
    item.Value(r->GetMesh()->Revision());
    item.Value(&m);
    item.Text(m.shader);
    item.Value(m.queue);
    item.Value(m.cullBack);
    for (const auto& [name, value] : m.Colors()) {
      item.Text(name);
      item.Value(value);
    }
    for (const auto& [name, value] : m.Floats()) {
      item.Text(name);
      item.Value(value);
    }
    for (const auto& [name, texture] : m.Textures()) {
      item.Text(name);
      item.Value(texture.get());
      item.Value(texture ? texture->Revision() : 0);
    }
    const glm::mat4 model = r->Object().GetTransform().WorldMatrix();
    item.Value(model);
    // Time counts only for shaders that use it; hashed for others, it would make a still scene
    // differ whenever the clock moves.
    if (ShaderLibrary::AnimatesWithTime(m.shader)) {
      clockShown = true;
      item.Value(time_);
    }
    h.Value(item.Result());
    if (RedrawChangedOnly) {
      // Joins the mesh's place in every window camera that draws its layer. It stays empty when
      // those cameras are not drawn, and ChangedRects skips empty bounds.
      glm::vec4 bounds(0);
      for (const Camera* c : cameras)
        if (windowCameras && c->TargetTexture.empty() && (c->CullingMask & (1u << layer)))
          Grow(bounds, ScreenBounds(*r->GetMesh(), c->ViewProjectionMatrix() * model, width, height));
      prints_.push_back({r, item.Result(), bounds});
    }
  }
  if (clockShown) h.Value(time_);
  h.Value(painter_.Fingerprint());
  return h.Result();
}

// Compares this frame's prints with the last frame's, so it must run before Render swaps them.
// Returns at most four rectangles, or an empty list when no piece is found.
std::vector<glm::ivec4> SceneRenderer::ChangedRects(const std::vector<UiPainter::QuadPrint>& quads, int width,
                                                   int height) const {
  // Pieces as (x0, y0, x1, y1) in whole pixels, with a pixel or two of margin: multisampling and
  // filtering reach past a shape's bounds.
  std::vector<glm::ivec4> parts;
  const auto add = [&](const glm::vec4& r) {
    if (r.z <= r.x || r.w <= r.y) return;
    // Rounds outward, adds the margin and clips to the screen: x from 10.4 to 20.2 becomes 8 to
    // 23.
    glm::ivec4 p(std::max(0, static_cast<int>(std::floor(r.x)) - 2), std::max(0, static_cast<int>(std::floor(r.y)) - 2),
                 std::min(width, static_cast<int>(std::ceil(r.z)) + 2), std::min(height, static_cast<int>(std::ceil(r.w)) + 2));
    if (p.z <= p.x || p.w <= p.y) return;
    // Each piece costs one more pass over the scene, so near pieces go together: a piece joins
    // another when their common box is hardly bigger than the two, and there are at most four.
    const auto area = [](const glm::ivec4& q) { return static_cast<long>(q.z - q.x) * (q.w - q.y); };
    const auto join = [](const glm::ivec4& a, const glm::ivec4& b) {
      return glm::ivec4(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.z, b.z), std::max(a.w, b.w));
    };
    constexpr long SLACK = 64 * 64;
    // After a join the search starts over, because the larger piece may now be near ones it had
    // passed. Two 10 x 10 squares in a row, at x 0 and x 50, have a common box of 600 pixels,
    // under 200 plus the slack, so they join.
    for (bool merged = true; merged;) {
      merged = false;
      for (size_t i = 0; i < parts.size(); ++i) {
        const glm::ivec4 j = join(parts[i], p);
        if (area(j) <= area(parts[i]) + area(p) + SLACK) {
          p = j;
          parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
          merged = true;
          break;
        }
      }
    }
    parts.push_back(p);
    while (parts.size() > 4) {
      size_t bi = 0, bj = 1;
      long best = -1;
      for (size_t i = 0; i < parts.size(); ++i)
        for (size_t k = i + 1; k < parts.size(); ++k) {
          const long growth = area(join(parts[i], parts[k])) - area(parts[i]) - area(parts[k]);
          if (best < 0 || growth < best) best = growth, bi = i, bj = k;
        }
      parts[bi] = join(parts[bi], parts[bj]);
      // bj is greater than bi, so erasing it leaves the joined piece at its index.
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(bj));
    }
  };
  // Meshes: every one new, gone, or drawn from something else, where it was and where it is.
  std::map<const MeshRenderer*, const MeshPrint*> before;
  for (const MeshPrint& p : lastPrints_) before[p.renderer] = &p;
  for (const MeshPrint& p : prints_) {
    auto it = before.find(p.renderer);
    if (it == before.end()) {
      add(p.bounds);
      continue;
    }
    if (it->second->hash != p.hash) {
      add(p.bounds);
      // The old place needs drawing too, to uncover what was behind the mesh.
      add(it->second->bounds);
    }
    // What remains in the map after the loop is the meshes that are gone.
    before.erase(it);
  }
  for (const auto& [renderer, p] : before) add(p->bounds);
  // Interface quads are drawn in order: past the common start and end, all that differ.
  size_t head = 0;
  while (head < quads.size() && head < lastQuads_.size() && quads[head].hash == lastQuads_[head].hash) ++head;
  size_t tail = 0;
  // Stops short of the head so no quad is counted at both ends. If A, B, C becomes A, C, then head
  // and tail are 1 and just B's old bounds are added.
  while (tail < quads.size() - head && tail < lastQuads_.size() - head &&
         quads[quads.size() - 1 - tail].hash == lastQuads_[lastQuads_.size() - 1 - tail].hash)
    ++tail;
  for (size_t i = head; i + tail < quads.size(); ++i) add(quads[i].bounds);
  for (size_t i = head; i + tail < lastQuads_.size(); ++i) add(lastQuads_[i].bounds);
  // As x, y, w, h; the whole screen when the pieces cover most of it anyway.
  long total = 0;
  for (glm::ivec4& p : parts) {
    p = {p.x, p.y, p.z - p.x, p.w - p.y};
    total += static_cast<long>(p.z) * p.w;
  }
  // Above 70 percent the whole screen is drawn: on 800 x 600 that is more than 336000 pixels.
  // Overlapping pieces count twice here, as they are also drawn twice.
  if (total * 10 > static_cast<long>(width) * height * 7) return {{0, 0, width, height}};
  return parts;
}

void SceneRenderer::Render(Scene& scene) {
  Engine& engine = scene.GetEngine();
  // At least 1 by 1, since RenderTarget::Create refuses an empty size.
  const int width = std::max(1, engine.GetScreen().Width);
  const int height = std::max(1, engine.GetScreen().Height);
  width_ = width;
  height_ = height;
  time_ = engine.GetTime().Time;

  // These values stand when the scene has no enabled light; otherwise the first one found replaces
  // all four.
  lightDir_ = glm::normalize(glm::vec3(0.4f, -0.8f, 0.45f));
  lightColor_ = glm::vec3(1.0f);
  skyColor_ = glm::vec3(0.52f, 0.55f, 0.62f);
  groundColor_ = glm::vec3(0.30f, 0.27f, 0.28f);
  for (Light* l : scene.FindObjectsOfType<Light>()) {
    if (!l->IsActiveAndEnabled()) continue;
    lightDir_ = glm::normalize(l->Object().GetTransform().Forward());
    lightColor_ = l->Color * l->Intensity;
    skyColor_ = l->SkyColor;
    groundColor_ = l->GroundColor;
    break;
  }

  std::vector<Camera*> cameras;
  for (Camera* c : scene.FindObjectsOfType<Camera>())
    if (c->IsActiveAndEnabled()) cameras.push_back(c);
  // Lower depths draw first, and equal ones keep the order they were found in.
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->Depth < b->Depth; });

  // The interface is laid out first (no GL yet), so the whole frame can be compared with the last.
  painter_.Begin(width, height);
  PaintInterface(scene, painter_);
  // Under a full opaque backdrop the 3D picture cannot be seen; it is drawn only when a blur of it
  // is asked for.
  const bool windowCameras = !painter_.ScreenCovered() || blur_.pending;
  // The parts of the frame to draw (x, y, w, h): all of it unless only parts changed.
  std::vector<glm::ivec4> parts{{0, 0, width, height}};
  if (SkipUnchangedFrames) {
    const uint64_t print = Fingerprint(scene, cameras, windowCameras, width, height);
    // The last picture can be built on only if its targets still exist at this size, nothing
    // invalidated it and no blur is waiting.
    const bool kept = !invalid_ && !blur_.pending && resolved_.Valid() && resolved_.Width() == width &&
                      resolved_.Height() == height && (samples_ == 0 || multisampled_.Valid());
    if (kept && print == lastFingerprint_) {
      // Returning here leaves resolved_ and the window untouched, along with the prints of the
      // last frame drawn.
      drewLastFrame_ = false;
      return;
    }
    lastFingerprint_ = print;
    std::vector<UiPainter::QuadPrint> quads;
    if (RedrawChangedOnly) quads = painter_.QuadPrints();
    // A partial redraw needs the same view as before. Cameras with named targets rule it out,
    // because meshes or quads may show what those cameras draw.
    if (RedrawChangedOnly && kept && !targetCameras_ && viewHash_ == lastViewHash_) {
      std::vector<glm::ivec4> changed = ChangedRects(quads, width, height);
      // Nothing found to differ though the frame did (an order of drawing changed): all of it.
      if (!changed.empty()) parts = std::move(changed);
    }
    lastViewHash_ = viewHash_;
    // Comes after ChangedRects, which needs both sets. Swapping also keeps the old storage for the
    // next Fingerprint to refill.
    lastPrints_.swap(prints_);
    lastQuads_ = std::move(quads);
  }
  invalid_ = false;
  drewLastFrame_ = true;
  drawCalls_ = 0;
  // May set samples_ to 0, so the choice of frame target below has to follow it.
  EnsureTargets(width, height);
  const bool partial = parts.size() != 1 || parts[0] != glm::ivec4(0, 0, width, height);
  lastRedrawn_ = parts;

  // Cameras drawing into named targets first, so the frame can show what they drew.
  for (Camera* c : cameras) {
    if (c->TargetTexture.empty()) continue;
    RenderTarget& target = NamedTarget(c->TargetTexture, width, height);
    if (!target.Valid()) continue;
    target.Bind();
    DrawCamera(scene, *c, width, height);
  }

  RenderTarget& frame = samples_ > 0 && multisampled_.Valid() ? multisampled_ : resolved_;
  frame.Bind();
  Camera* last = nullptr;
  // Ends on the window camera with the highest depth, or null when there is none or the interface
  // hides them.
  for (Camera* c : cameras)
    if (c->TargetTexture.empty() && windowCameras) last = c;
  drewCameras_ = last != nullptr;
  for (const glm::ivec4& part : parts) {
    if (partial) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(part.x, part.y, part.z, part.w);
    }
    for (Camera* c : cameras) {
      if (!c->TargetTexture.empty() || !windowCameras) continue;
      // A backdrop blurred with the glows in would show them as bright blobs through every panel:
      // the last camera's glow goes on after the blur.
      DrawCamera(scene, *c, width, height, !(blur_.pending && c == last));
    }
    // With no camera drawn, nothing else clears the frame, so the previous picture would remain
    // under the interface.
    if (!last) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    if (blur_.pending) {
      // Blur the 3D picture alone: resolve what is drawn so far, blur it, go on drawing. (A frame
      // with a blur to make is always drawn whole.)
      blur_.pending = false;
      // The blur reads resolved_; without multisampling the frame is already there.
      if (&frame == &multisampled_) multisampled_.BlitTo(&resolved_);
      BlurFrameInto(blur_.name, blur_.downscale, blur_.iterations, blur_.spread);
      // BlurFrameInto leaves the window's framebuffer bound and the small target's viewport set,
      // so both are restored before drawing goes on.
      frame.Bind();
      glViewport(0, 0, width, height);
      if (last) DrawGlow(*last);
    }

    painter_.Flush(shaders_, partial ? part : glm::ivec4(0, 0, -1, -1));
    drawCalls_ += painter_.QuadCount() > 0 ? 1 : 0;
  }
  // Must be off before the copies below, because blits are clipped by the scissor box too.
  glDisable(GL_SCISSOR_TEST);

  if (&frame == &multisampled_) {
    if (partial)
      for (const glm::ivec4& part : parts) multisampled_.BlitTo(&resolved_, part);
    else
      multisampled_.BlitTo(&resolved_);
  }
  // The window receives the whole picture even when just parts were redrawn.
  if (PresentToWindow) resolved_.BlitTo(nullptr, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  lastErrors_ = TakeGLErrors("frame");
  if (!lastErrors_.empty()) Log::Error(lastErrors_);
}

// Reads the resolved picture, which is single-sampled whatever the sample count, as a multisampled
// framebuffer can't be read directly. Before any frame has been drawn it returns an empty picture.
Picture SceneRenderer::Capture() {
  if (!resolved_.Valid()) return {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_.Framebuffer());
  Picture img = ReadPixels(resolved_.Width(), resolved_.Height());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return img;
}

Picture SceneRenderer::CaptureTarget(const std::string& name) {
  auto it = named_.find(name);
  if (it == named_.end() || !it->second->Valid()) return {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, it->second->Framebuffer());
  Picture img = ReadPixels(it->second->Width(), it->second->Height());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return img;
}

// Records the request only; the next Render makes the blur, and the pending flag forces that frame
// to be drawn whole. A second request before then replaces the first.
void SceneRenderer::RequestBlur(const std::string& name, int downscale, int iterations, float spread) {
  blur_ = {true, name, downscale, iterations, spread};
  // Made now (empty) so an image can be pointed at it before the first blurred frame.
  if (resolved_.Valid()) {
    // The same size sum as in BlurFrameInto, so the blur there fills this very target unless the
    // screen size changes in between.
    const int d = std::max(1, downscale);
    NamedTarget(name, std::max(1, resolved_.Width() / d), std::max(1, resolved_.Height() / d));
  }
}

// Shrinks the frame into the named target, then blurs back and forth between it and a helper of
// equal size. Returns null when there is no frame or a target can't be made.
std::shared_ptr<Texture> SceneRenderer::BlurFrameInto(const std::string& name, int downscale, int passes,
                                                      float spread) {
  if (!resolved_.Valid()) return nullptr;
  downscale = std::max(1, downscale);
  const int w = std::max(1, resolved_.Width() / downscale), h = std::max(1, resolved_.Height() / downscale);
  RenderTarget& a = NamedTarget(name, w, h);
  RenderTarget& b = NamedTarget(name + "#ping", w, h);
  if (!a.Valid() || !b.Valid()) return nullptr;
  resolved_.BlitTo(&a, 0, 0, true);

  // The renderer's own quad: its buffers belong to this renderer's context.
  if (!blurQuad_) blurQuad_ = MeshBuilder::Quad();
  std::shared_ptr<Mesh>& quad = blurQuad_;
  Shader& sh = shaders_.Get("Blur");
  sh.Use();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUniform1i(sh.Uniform("uTex"), 0);
  // src holds the newest result. Two targets are needed because sampling a texture while drawing
  // into it is undefined.
  RenderTarget* src = &a;
  RenderTarget* dst = &b;
  for (int i = 0; i < passes; ++i) {
    dst->Bind();
    src->ColorTexture()->Bind(0);
    // Each pass samples further out: with spread 1 the offsets are 0.5, 1.5 and 2.5 pixels,
    // divided by the size to get texture coordinates.
    const float step = spread * static_cast<float>(i) + 0.5f;
    glUniform2f(sh.Uniform("uOffset"), step / static_cast<float>(w), step / static_cast<float>(h));
    quad->Draw();
    std::swap(src, dst);
  }
  // An odd number of passes ends in the helper: after 3 the result is in b and is copied back,
  // after 2 it is already in a.
  if (src != &a) src->BlitTo(&a);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return a.ColorTexture();
}

}  // namespace engine
