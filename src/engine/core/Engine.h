#pragma once
// The engine: owns the scene and the per-frame systems and runs the frame loop.
//
// One frame (Step):
//   1. time advances (fixed step in headless runs, else the device clock, times the time scale)
//   2. input: the input source's events are folded into Input; pause/resume and resize are
//      dispatched; then the main-thread queue is drained
//   3. Start (components not yet started), then Update
//   4. frame tasks
//   5. tweens and animation clips
//   6. LateUpdate
//   7. trigger contacts (OnTriggerEnter / OnTriggerExit)
//   8. end of frame: destruction of marked objects, then a requested scene change
//   9. render
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Layers.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Renderer.h"
#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"

namespace engine {

class Physics;
class TweenSystem;
class AnimationSystem;
class EventSystem;

struct EngineConfig {
  // Greater than zero: every frame lasts exactly this long (headless runs, tests).
  double FixedDeltaTime = 0;
  int ScreenWidth = 1080;
  int ScreenHeight = 1920;
};

using SceneBuilder = std::function<void(Scene&)>;

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Scene& GetScene() { return *scene_; }
  TimeState& GetTime() { return time_; }
  const TimeState& GetTime() const { return time_; }
  Input& GetInput() { return input_; }
  Screen& GetScreen() { return screen_; }
  Layers& GetLayers() { return layers_; }
  TaskScheduler& Tasks() { return tasks_; }
  MainThreadQueue& MainThread() { return mainThread_; }
  Physics& GetPhysics() { return *physics_; }
  TweenSystem& Tweens() { return *tweens_; }
  AnimationSystem& Animations() { return *animations_; }
  EventSystem& GetEventSystem() { return *eventSystem_; }

  // Seams; the engine does not own them. nullptr restores the defaults (no input, null renderer,
  // steady clock).
  void SetInputSource(InputSource* source) { inputSource_ = source; }
  void SetRenderer(Renderer* renderer);
  void SetClock(DeviceClock* clock);
  Renderer& GetRenderer() { return *renderer_; }
  // Every frame lasts the same (EngineConfig::FixedDeltaTime): a run that must repeat exactly.
  bool FixedStep() const { return config_.FixedDeltaTime > 0; }

  // Scenes by name. LoadScene during a frame takes effect at the end of that frame; outside a
  // frame at once. Unknown names are logged and change nothing.
  void RegisterScene(const std::string& name, SceneBuilder builder);
  bool HasScene(const std::string& name) const { return sceneBuilders_.count(name) > 0; }
  bool LoadScene(const std::string& name);

  // Runs one frame.
  void Step();
  // Runs frames until a quit is requested.
  void Run();
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  bool InFrame() const { return inFrame_; }

  // Sends OnApplicationPause to every active component (also done for AppPause/AppResume events).
  void SendApplicationPause(bool paused);
  // Sends OnApplicationFocus to every active component (also done for FocusGained/FocusLost).
  void SendApplicationFocus(bool focused);

  // Frame pacing. A frame loop that need not draw a still screen asks, after a frame, how soon
  // the next one is due: 0 while anything runs frame by frame (a tween, a clip, a frame task
  // waiting a frame, queued main-thread work, a RequestFrame during the frame, a quit), the real
  // seconds until the earliest timed task otherwise, infinity when nothing waits on time. Input
  // and visible changes are the loop's own business.
  double SecondsUntilNextFrame() const;
  // Whether the last frame took in any input event (a pointer, a key, a window change).
  bool HadInput() const { return !events_.empty(); }
  // What made SecondsUntilNextFrame 0 ("tween", "task", ...), "" when it is not; for tracing.
  const char* AwakeReason() const;
  // For work that needs the next frame though nothing it shows has changed yet (a sound fading, a
  // transfer being polled). Main thread; holds until the next frame starts.
  void RequestFrame() { frameRequested_ = true; }

 private:
  void AdvanceTime();
  void ReadInput();
  void CollectComponents();
  void RunUpdates();
  void RunLateUpdates();
  void ApplySceneChange();

  EngineConfig config_;
  TimeState time_;
  Input input_;
  Screen screen_;
  Layers layers_;
  TaskScheduler tasks_{time_};
  MainThreadQueue mainThread_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Physics> physics_;
  std::unique_ptr<TweenSystem> tweens_;
  std::unique_ptr<AnimationSystem> animations_;
  std::unique_ptr<EventSystem> eventSystem_;

  InputSource* inputSource_ = nullptr;
  NullRenderer nullRenderer_;
  Renderer* renderer_ = &nullRenderer_;
  SteadyDeviceClock steadyClock_;
  DeviceClock* clock_ = &steadyClock_;
  double lastClock_ = -1;

  std::map<std::string, SceneBuilder> sceneBuilders_;
  std::string pendingScene_;
  bool quitRequested_ = false;
  bool frameRequested_ = false;
  bool inFrame_ = false;
  std::vector<InputEvent> events_;
  std::vector<Component*> frameComponents_;
  std::vector<SceneObject*> collectStack_;
};

}  // namespace engine
