#pragma once
// Drawing the interface: every active Canvas, its elements in hierarchy order (later siblings over
// earlier ones), pushed into the painter as quads and glyphs. The GL renderer calls it after the 3D
// passes; it needs no GL itself, so tests can check what would be drawn.
namespace engine {

class Scene;
class UiPainter;

void PaintInterface(Scene& scene, UiPainter& painter);

}  // namespace engine
