/*
 * Holds an image as pixels in memory and makes the GL texture only when Handle or Bind first needs
 * it, so the factories make no GL calls. UpdatePixels marks the texture dirty, and the next Handle
 * uploads it again. The pixels stay after an upload, which lets Handle rebuild the texture under a
 * new context. AdoptHandle instead takes over an existing GL texture and drops the pixels.
 */
#include "engine/render/Texture.h"

#include <algorithm>

#include "engine/render/GL.h"

namespace engine {

Texture::~Texture() {
  if (handle && generation == GLContextGeneration()) glDeleteTextures(1, &handle);
}

std::shared_ptr<Texture> Texture::Create(int w, int h, TextureFormat f, std::vector<uint8_t> px,
                                         bool lin) {
  auto t = std::make_shared<Texture>();
  t->width = w;
  t->height = h;
  t->format = f;
  t->linear = lin;
  t->pixels = std::move(px);
  return t;
}

// The function runs on another thread, where the GL context is not current, so it must only
// compute bytes, and as many as the size and format call for. Sample and Upload call Ready before
// touching them.
std::shared_ptr<Texture> Texture::CreateAsync(int w, int h, TextureFormat f, std::function<std::vector<uint8_t>()> make,
                                              bool lin) {
  auto t = Create(w, h, f, {}, lin);
  t->pending = std::async(std::launch::async, std::move(make));
  return t;
}

// Adding 0.5 rounds to nearest: 0.5 becomes 127.5, then 128.
static uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

std::shared_ptr<Texture> Texture::VerticalGradient(glm::vec4 top, glm::vec4 bottom, int h) {
  // Two rows at least keep h - 1 from being zero. Row 0 is the bottom colour; with h = 3, t runs
  // 0, 0.5, 1.
  h = std::max(h, 2);
  std::vector<uint8_t> px(static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    float t = static_cast<float>(y) / static_cast<float>(h - 1);
    glm::vec4 c = bottom * (1.0f - t) + top * t;
    for (int k = 0; k < 4; ++k) px[static_cast<size_t>(y) * 4 + k] = ToByte(c[k]);
  }
  return Create(1, h, TextureFormat::RGBA8, std::move(px));
}

std::shared_ptr<Texture> Texture::White() {
  return Create(1, 1, TextureFormat::RGBA8, {255, 255, 255, 255}, false);
}

glm::vec4 Texture::Sample(int x, int y) const {
  Ready();
  // Opaque black stands for anything outside the image, and for a texture without pixels, as after
  // AdoptHandle.
  if (x < 0 || y < 0 || x >= width || y >= height || pixels.empty()) return {0, 0, 0, 1};
  size_t i = static_cast<size_t>(y) * width + x;
  if (format == TextureFormat::R8) {
    float v = pixels[i] / 255.0f;
    return {v, v, v, 1};
  }
  const uint8_t* p = &pixels[i * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::UpdatePixels(std::vector<uint8_t> newPixels, int newWidth, int newHeight) {
  if (pending.valid()) pending.wait();  // its result is replaced
  pending = {};
  pixels = std::move(newPixels);
  width = newWidth;
  height = newHeight;
  dirty = true;
  ++revision;
}

// Ownership passes to this texture, whose destructor deletes the handle. Adopting the handle it
// already has only updates the size.
void Texture::AdoptHandle(unsigned int glHandle, int w, int h) {
  if (pending.valid()) pending.wait();
  pending = {};
  if (handle && handle != glHandle && generation == GLContextGeneration()) glDeleteTextures(1, &handle);
  handle = glHandle;
  generation = GLContextGeneration();
  width = w;
  height = h;
  // A set flag would make the next Handle upload over the adopted image.
  dirty = false;
  pixels.clear();
}

void Texture::Upload() {
  Ready();
  if (handle && generation != GLContextGeneration()) handle = 0;  // made under a context now gone
  if (!handle) {
    glGenTextures(1, &handle);
    generation = GLContextGeneration();
  }
  glBindTexture(GL_TEXTURE_2D, handle);
  GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Rows are tightly packed; under GL's default alignment of 4, an R8 row 5 wide would be read as
  // 8 bytes.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A null pointer still allocates storage, with undefined contents.
  const void* data = pixels.empty() ? nullptr : pixels.data();
  if (format == TextureFormat::R8) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, data);
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
  }
  dirty = false;
}

unsigned int Texture::Handle() {
  if (dirty || !handle || generation != GLContextGeneration()) Upload();
  return handle;
}

void Texture::Bind(int unit) {
  // The unit is selected first because Handle may upload, which binds the texture to whichever
  // unit is active.
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, Handle());
}

}  // namespace engine
