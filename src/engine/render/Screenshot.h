#pragma once
// Reading the picture back: pixels of the bound framebuffer as top-down RGBA rows, PNG writing.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows from the top

  glm::u8vec4 At(int x, int y) const;
  // Pixels whose colour is within `tolerance` (per channel, 0..255) of `rgb`.
  int CountNear(glm::u8vec3 rgb, int tolerance) const;
  int CountNear(glm::u8vec3 rgb, int tolerance, int x0, int y0, int x1, int y1) const;
};

// glReadPixels of the currently bound read framebuffer, flipped so row 0 is the top.
Picture ReadPixels(int width, int height);
// Writes a PNG; false (with a reason in `error`) when the file cannot be written.
bool WritePng(const std::string& path, const Picture& image, std::string* error = nullptr);
// Reads a PNG written by WritePng (tests and tools).
bool ReadPng(const std::string& path, Picture& image);

}  // namespace engine
