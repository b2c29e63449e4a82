#pragma once
// An offscreen framebuffer. Single-sampled targets render into a texture that can be sampled
// (the blurred backdrop); multisampled targets render into renderbuffers and are resolved into a
// single-sampled target or the window.
#include <memory>

#include <glm/glm.hpp>

#include "engine/render/Texture.h"

namespace engine {

class RenderTarget {
 public:
  RenderTarget() = default;
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  // Returns false when the driver refuses the combination (e.g. more samples than it supports).
  bool Create(int width, int height, bool depth, int samples = 0);
  void Release();

  void Bind() const;  // also sets the viewport
  static void BindWindow(int width, int height);

  // Copies (and resolves) the colour into `dst`, or into the window when dst is null.
  void BlitTo(const RenderTarget* dst, int windowWidth = 0, int windowHeight = 0, bool linear = false) const;
  // Copies (and resolves) only the rectangle (x, y, w, h) into the same place of `dst`.
  void BlitTo(const RenderTarget* dst, glm::ivec4 rect) const;

  int Width() const { return width; }
  int Height() const { return height; }
  int Samples() const { return samples; }
  bool Valid() const { return fbo != 0; }
  // Colour texture of a single-sampled target; null for a multisampled one.
  std::shared_ptr<Texture> ColorTexture() const { return color; }
  unsigned int Framebuffer() const { return fbo; }

 private:
  unsigned int fbo = 0;
  unsigned generation = 0;
  unsigned int colorBuffer = 0;
  unsigned int depthBuffer = 0;
  std::shared_ptr<Texture> color;
  int width = 0;
  int height = 0;
  int samples = 0;
};

}  // namespace engine
