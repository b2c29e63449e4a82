#pragma once
// Render seam. The frame loop calls Renderer::Render once per frame, last, after all updates,
// contacts and end-of-frame destruction, so the renderer sees the final state of the frame.
//
// Plugging in: derive from Renderer, draw the scene in Render (walk Scene::Roots() for MeshRenderer
// components and Camera components; the interface is drawn through ui/UiRender.h), and pass it
// to Engine::SetRenderer. The engine does not own it. Without one, the engine uses NullRenderer.
//
// Conventions the renderer must follow: world space is left-handed (x right, y up, +z forward);
// Camera::ViewMatrix() already flips z into GL's eye space, so triangles wound clockwise as seen
// from the front are front faces (glFrontFace(GL_CW)).
namespace engine {

class Scene;

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Render(Scene& scene) = 0;
  // Called when the screen size changes, before the next Render.
  virtual void OnScreenResized(int /*width*/, int /*height*/) {}
  // False when the last Render found the frame the same as the one before and drew nothing (a
  // renderer that always draws keeps the default), so the window need not be presented.
  virtual bool DrewLastFrame() const { return true; }
  // The next Render draws whatever it finds (the window's picture was lost or uncovered).
  virtual void Invalidate() {}
};

// Draws nothing; counts frames. Headless runs and benchmarks use it.
class NullRenderer : public Renderer {
 public:
  void Render(Scene&) override { ++FramesRendered; }
  long FramesRendered = 0;
};

}  // namespace engine
