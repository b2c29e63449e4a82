/*
 * Moves pictures between GL, memory and PNG files, and offers pixel checks on them. Pictures hold
 * tightly packed RGBA bytes with the top row first, an order ReadPixels establishes and the other
 * functions rely on.
 */
#include "engine/render/Screenshot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "engine/render/GL.h"

// Static linkage keeps the stb implementation private to this file, so another library that also
// compiles stb cannot clash with it.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace engine {

glm::u8vec4 Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  // Four bytes per pixel: with width 4, pixel (1, 2) starts at (2 * 4 + 1) * 4 = 36.
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

int Picture::CountNear(glm::u8vec3 rgb, int tolerance) const { return CountNear(rgb, tolerance, 0, 0, width, height); }

// The upper bounds are exclusive and the rectangle is clipped to the picture. Tolerance applies to
// each channel separately, and alpha is ignored.
int Picture::CountNear(glm::u8vec3 rgb, int tolerance, int x0, int y0, int x1, int y1) const {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
      glm::u8vec4 p = At(x, y);
      if (std::abs(p.r - rgb.r) <= tolerance && std::abs(p.g - rgb.g) <= tolerance &&
          std::abs(p.b - rgb.b) <= tolerance)
        ++n;
    }
  }
  return n;
}

Picture ReadPixels(int width, int height) {
  Picture img;
  img.width = width;
  img.height = height;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  // Alignment 1 rules out padding between rows, which the buffer size and row offsets depend on.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  img.rgba.resize(raw.size());
  const size_t row = static_cast<size_t>(width) * 4;
  // GL returns the bottom row first. With height 3, output row 0 comes from raw row 2.
  for (int y = 0; y < height; ++y)
    std::memcpy(&img.rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(height - 1 - y) * row], row);
  return img;
}

bool WritePng(const std::string& path, const Picture& image, std::string* error) {
  if (image.width <= 0 || image.height <= 0) {
    if (error) *error = "empty picture";
    return false;
  }
  // Cleared so that an older error is not reported as the reason for this failure.
  errno = 0;
  int ok = stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4);
  if (!ok && error) *error = std::string("cannot write ") + path + (errno ? std::string(": ") + std::strerror(errno) : "");
  return ok != 0;
}

bool ReadPng(const std::string& path, Picture& image) {
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA whatever channels the file has. On failure image is left unchanged.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return false;
  image.width = w;
  image.height = h;
  image.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace engine
