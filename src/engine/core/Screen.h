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

// Pixels lost to a notch, a camera hole or rounded corners on each side.
struct ScreenInsets {
  float Left = 0, Right = 0, Top = 0, Bottom = 0;
  bool operator==(const ScreenInsets&) const = default;
};

struct Screen {
  int Width = 1080;
  int Height = 1920;
  float Dpi = 160;
  Rect SafeArea{0, 0, 1080, 1920};
  ScreenInsets Insets;
  // Sets the size; the safe area is the screen less the insets.
  void Resize(int width, int height) {
    Width = width;
    Height = height;
    UpdateSafeArea();
  }
  void SetInsets(const ScreenInsets& insets) {
    Insets = insets;
    UpdateSafeArea();
  }
  void UpdateSafeArea() {
    const float w = float(Width) - Insets.Left - Insets.Right;
    const float h = float(Height) - Insets.Top - Insets.Bottom;
    SafeArea = Rect{Insets.Left, Insets.Bottom, w > 0 ? w : 0, h > 0 ? h : 0};
  }
};

}  // namespace engine
