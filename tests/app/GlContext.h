#pragma once
// A hidden window with a real GL context for render tests. Under scripts/test there is always a
// display (a private Xvfb when none is set); without one the render tests are skipped, saying why.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/SceneRenderer.h"
#include "engine/sdl/SdlWindow.h"

namespace jamgrid_test {

struct GlContext {
  std::unique_ptr<engine::SdlWindow> Window;
  std::string Error;
  GlContext() {
    engine::WindowOptions o;
    o.Width = 64;
    o.Height = 64;
    o.Hidden = true;
    o.VSync = false;
    Window = engine::SdlWindow::Create(o, &Error);
  }
  static GlContext& Shared() {
    static GlContext context;
    return context;
  }
};

#define REQUIRE_GL()                                                                \
  do {                                                                              \
    if (!::jamgrid_test::GlContext::Shared().Window)                                \
      GTEST_SKIP() << "no GL context: " << ::jamgrid_test::GlContext::Shared().Error; \
  } while (0)

// Luminance-free match of a pixel against a reference colour: the distance after scaling the
// reference to the pixel's brightness, with the scale limited to a plausible lighting range.
inline bool ShadeOf(glm::u8vec4 p, glm::vec3 ref, float tolerance = 28.0f) {
  const glm::vec3 c(p.r, p.g, p.b);
  const float k = glm::dot(c, ref) / glm::dot(ref, ref);
  if (k < 0.55f || k > 1.45f) return false;
  return glm::length(c - ref * k) < tolerance;
}

}  // namespace jamgrid_test
