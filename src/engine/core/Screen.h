#pragma once
// Screen size in pixels, density, and the safe area (the part not covered by a notch or a rounded
// corner). Rectangles are in pixels with y up from the bottom-left corner.
#include <glm/glm.hpp>

namespace engine {

struct Rect {
  float X = 0, Y = 0, Width = 0, Height = 0;
  float XMax() const { return X + Width; }
  float YMax() const { return Y + Height; }
  glm::vec2 Center() const { return {X + Width * 0.5f, Y + Height * 0.5f}; }
  bool Contains(const glm::vec2& p) const { return p.x >= X && p.x < X + Width && p.y >= Y && p.y < Y + Height; }
  bool operator==(const Rect&) const = default;
};

struct Screen {
  int Width = 1080;
  int Height = 1920;
  float Dpi = 160;
  Rect SafeArea{0, 0, 1080, 1920};
  // Sets the size and, unless given, a safe area covering the whole screen.
  void Resize(int width, int height) {
    Width = width;
    Height = height;
    SafeArea = Rect{0, 0, float(width), float(height)};
  }
};

}  // namespace engine
