#pragma once
// The frame loop of a game played in a window: frames at the display's pace while anything moves,
// and none at all on a still screen until an event or the next timed task (see FramePacer).
#include <functional>

namespace engine {
class Engine;
class SdlWindow;
class SceneRenderer;
}  // namespace engine

namespace jamgrid {

struct PacedLoopHooks {
  // Called after every frame the engine ran (keys the app itself answers, say).
  std::function<void(engine::Engine&)> AfterFrame;
};

// Runs until the engine is asked to quit. With JAMGRID_TRACE_PACING set, prints once a second how
// many frames ran and were drawn, and what kept the loop awake.
void RunPacedLoop(engine::Engine& engine, engine::SdlWindow& window, engine::SceneRenderer& renderer,
                  const PacedLoopHooks& hooks = {});

}  // namespace jamgrid
