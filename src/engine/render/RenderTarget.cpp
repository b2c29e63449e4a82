/*
 * Owns one GL framebuffer with its attachments, from creation to deletion. Create begins with
 * Release, so a target can be remade in place, and the sample count decides whether colour goes to
 * a texture or a renderbuffer. Bind and BindWindow choose where drawing goes, and the two BlitTo
 * overloads copy colour onward, resolving samples on the way.
 */
#include "engine/render/RenderTarget.h"

#include "engine/render/GL.h"

namespace engine {

RenderTarget::~RenderTarget() { Release(); }

void RenderTarget::Release() {
  // GL names belong to the context that made them. When the generation has moved on, the numbers
  // are just forgotten, since in the new context they could name other objects.
  if (generation == GLContextGeneration()) {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (colorBuffer) glDeleteRenderbuffers(1, &colorBuffer);
    if (depthBuffer) glDeleteRenderbuffers(1, &depthBuffer);
  }
  fbo = colorBuffer = depthBuffer = 0;
  color.reset();
  width = height = samples = 0;
}

bool RenderTarget::Create(int w, int h, bool depth, int requestedSamples) {
  Release();
  if (w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // Asking for 8 samples where the driver allows 4 gives 4; a negative count becomes 0 and takes
  // the texture path below.
  samples = requestedSamples > maxSamples ? maxSamples : requestedSamples;
  if (samples < 0) samples = 0;
  generation = GLContextGeneration();
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  if (samples > 0) {
    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
  } else {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    color = std::make_shared<Texture>();
    color->AdoptHandle(tex, w, h);
  }
  if (depth) {
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    // Depth must have the colour attachment's sample count, or the framebuffer is incomplete.
    if (samples > 0)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, w, h);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
  }
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // A failed target ends up as an empty one: Valid() is false and its sizes are 0.
  if (!ok) Release();
  return ok;
}

void RenderTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, width, height);
}

void RenderTarget::BindWindow(int w, int h) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, w, h);
}

void RenderTarget::BlitTo(const RenderTarget* dst, int windowWidth, int windowHeight, bool linear) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst ? dst->fbo : 0);
  int dw = dst ? dst->width : windowWidth;
  int dh = dst ? dst->height : windowHeight;
  // A multisample resolve must not scale; scale only from single-sampled sources.
  bool scale = (dw != width || dh != height) && samples == 0;
  glBlitFramebuffer(0, 0, width, height, 0, 0, scale ? dw : width, scale ? dh : height,
                    GL_COLOR_BUFFER_BIT, linear && scale ? GL_LINEAR : GL_NEAREST);
  // GL_FRAMEBUFFER resets both the read and the draw binding.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void RenderTarget::BlitTo(const RenderTarget* dst, glm::ivec4 r) const {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst ? dst->fbo : 0);
  // The blit takes corners, not sizes: (10, 20, 30, 40) copies from (10, 20) to (40, 60).
  glBlitFramebuffer(r.x, r.y, r.x + r.z, r.y + r.w, r.x, r.y, r.x + r.z, r.y + r.w, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace engine
