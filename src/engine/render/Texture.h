#pragma once
// A 2D texture with an optional copy of its pixels on the CPU. The copy lets game code sample a
// gradient (the background's colour at a height) without reading back from the GPU, and lets a
// texture be made before a GL context exists: it is uploaded at first use.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class TextureFormat { RGBA8, R8 };

class Texture {
 public:
  Texture() = default;
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Pixels are rows from the bottom up (GL order); `pixels` may be empty for a render target.
  static std::shared_ptr<Texture> Create(int width, int height, TextureFormat format,
                                         std::vector<uint8_t> pixels, bool linear = true);
  // A texture whose pixels `make` draws on a thread of its own, started now: start-up goes on
  // while art drawn pixel by pixel (icons) is made, and whoever first needs the pixels (the upload
  // at the first draw, Sample, Pixels) waits for them. `make` must touch nothing shared.
  static std::shared_ptr<Texture> CreateAsync(int width, int height, TextureFormat format,
                                              std::function<std::vector<uint8_t>()> make, bool linear = true);
  // A 1 × height RGBA texture running from `bottom` (row 0) to `top` (last row).
  static std::shared_ptr<Texture> VerticalGradient(glm::vec4 top, glm::vec4 bottom, int height = 64);
  static std::shared_ptr<Texture> White();

  int Width() const { return width; }
  int Height() const { return height; }
  TextureFormat Format() const { return format; }
  const std::vector<uint8_t>& Pixels() const {
    Ready();
    return pixels;
  }
  std::string name;

  // Colour of the pixel (x, y) from the CPU copy, rows from the bottom; black when out of range.
  glm::vec4 Sample(int x, int y) const;

  // Replaces a rectangle of the CPU copy and marks it for upload (glyph atlas growth).
  void UpdatePixels(std::vector<uint8_t> newPixels, int newWidth, int newHeight);
  void MarkDirty() { dirty = true; ++revision; }
  std::vector<uint8_t>& MutablePixels() {
    Ready();
    MarkDirty();
    return pixels;
  }
  // Raised by every change of the pixels (not by drawing into a render target).
  uint64_t Revision() const { return revision; }

  // GL side; needs a current context.
  void Bind(int unit);
  unsigned int Handle();
  // Wraps an existing GL texture (render target colour); the texture owns and deletes it.
  void AdoptHandle(unsigned int glHandle, int w, int h);

 private:
  void Upload();
  // Takes the pixels from CreateAsync's thread once they are made (waiting for them).
  void Ready() const {
    if (pending.valid()) pixels = pending.get();
  }
  unsigned int handle = 0;
  unsigned generation = 0;  // of the GL context the handle belongs to
  int width = 0;
  int height = 0;
  TextureFormat format = TextureFormat::RGBA8;
  bool linear = true;
  bool dirty = true;
  uint64_t revision = 0;
  mutable std::vector<uint8_t> pixels;
  mutable std::future<std::vector<uint8_t>> pending;
};

}  // namespace engine
