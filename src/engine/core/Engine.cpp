/*
 * Drives the game frame by frame: Step moves the clock, folds input in, then passes control
 * through component hooks, tasks, tweens, clips and contacts before drawing. The hook passes share
 * one scratch list, frameComponents_, which is refilled from the scene tree before each pass.
 * Within Step, a requested scene change waits until the passes are over. Between frames,
 * SecondsUntilNextFrame tells a pacing loop how long it may sleep.
 */
#include "engine/core/Engine.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/physics/Physics.h"
#include "engine/platform/Log.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/EventSystem.h"

namespace engine {

Engine::Engine(EngineConfig config)
    : config_(config),
      scene_(std::make_unique<Scene>(*this)),
      physics_(std::make_unique<Physics>()),
      tweens_(std::make_unique<TweenSystem>()),
      animations_(std::make_unique<AnimationSystem>()),
      eventSystem_(std::make_unique<EventSystem>(*this)) {
  screen_.Resize(config.ScreenWidth, config.ScreenHeight);
}

Engine::~Engine() {
  // Task frames first (they may refer to components), then the objects, then the systems.
  tasks_.Clear();
  // Members die in reverse order of declaration, which would take the event system, clips, tweens
  // and physics before the scene. The explicit reset keeps them alive while components are torn
  // down.
  scene_.reset();
}

void Engine::SetRenderer(Renderer* renderer) { renderer_ = renderer ? renderer : &nullRenderer_; }

void Engine::SetClock(DeviceClock* clock) {
  clock_ = clock ? clock : &steadyClock_;
  // -1 means no reading yet. Another clock may count from a different origin, so the next frame
  // gets a delta of 0 instead of a meaningless difference.
  lastClock_ = -1;
}

void Engine::RegisterScene(const std::string& name, SceneBuilder builder) {
  sceneBuilders_[name] = std::move(builder);
}

bool Engine::LoadScene(const std::string& name) {
  if (!sceneBuilders_.count(name)) {
    Log::Error("unknown scene \"" + name + "\"");
    return false;
  }
  // A later request in the same frame replaces an earlier one.
  pendingScene_ = name;
  if (!inFrame_) ApplySceneChange();
  return true;
}

void Engine::ApplySceneChange() {
  if (pendingScene_.empty()) return;
  const std::string name = std::move(pendingScene_);
  // A moved-from string holds an unspecified value, so the clear is what makes the emptiness tests
  // on pendingScene_ reliable.
  pendingScene_.clear();
  scene_->Unload();
  scene_->name_ = name;
  sceneBuilders_[name](*scene_);
}

void Engine::AdvanceTime() {
  double dt;
  if (config_.FixedDeltaTime > 0) {
    dt = config_.FixedDeltaTime;
  } else {
    const double now = clock_->Seconds();
    dt = lastClock_ < 0 ? 0.0 : now - lastClock_;
    lastClock_ = now;
    if (dt < 0) dt = 0;
    // After a long stall the game moves on by the cap only: with a cap of 0.1, a 5 second gap
    // counts as 0.1. A fixed step is not capped.
    if (dt > time_.MaxDeltaTime) dt = time_.MaxDeltaTime;
  }
  time_.FrameCount += 1;
  time_.UnscaledDeltaTime = dt;
  time_.UnscaledTime += dt;
  // Only the scaled pair feels TimeScale: a dt of 0.02 at scale 0.5 adds 0.01 to Time and 0.02 to
  // UnscaledTime.
  time_.DeltaTime = dt * time_.TimeScale;
  time_.Time += time_.DeltaTime;
}

void Engine::ReadInput() {
  // Cleared here and not at the end of the frame, so HadInput can still answer after Step.
  events_.clear();
  if (inputSource_) inputSource_->PollEvents(events_);
  // The whole batch is folded before any hook below runs, so a pause or focus handler already
  // reads this frame's final input state.
  input_.BeginFrame(events_);
  for (const InputEvent& e : events_) {
    switch (e.EventType) {
      case InputEvent::Type::Quit: quitRequested_ = true; break;
      case InputEvent::Type::AppPause: SendApplicationPause(true); break;
      case InputEvent::Type::AppResume: SendApplicationPause(false); break;
      case InputEvent::Type::FocusGained: SendApplicationFocus(true); break;
      case InputEvent::Type::FocusLost: SendApplicationFocus(false); break;
      case InputEvent::Type::ScreenResize:
        screen_.Resize(e.Width, e.Height);
        renderer_->OnScreenResized(e.Width, e.Height);
        renderer_->Invalidate();
        break;
      case InputEvent::Type::Redraw: renderer_->Invalidate(); break;
      default: break;
    }
  }
  eventSystem_->Process();
}

// Walks the tree depth first, parents before children. Pushing in reverse makes the stack pop
// siblings in their own order: roots A (children B, C) and D give A, B, C, D. An inactive or
// destroyed object hides its whole subtree. Disabled components are still listed, so callers check
// again, which also covers changes made by earlier hooks in the pass.
void Engine::CollectComponents() {
  frameComponents_.clear();
  std::vector<SceneObject*>& stack = collectStack_;
  stack.clear();
  for (size_t i = scene_->roots_.size(); i-- > 0;) stack.push_back(scene_->roots_[i].get());
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->activeSelf_ || o->destroyed_) continue;
    for (auto& c : o->components_) frameComponents_.push_back(c.get());
    for (size_t i = o->children_.size(); i-- > 0;) stack.push_back(o->children_[i].get());
  }
}

void Engine::SendApplicationPause(bool paused) {
  CollectComponents();
  for (Component* c : frameComponents_)
    if (c->IsActiveAndEnabled()) c->OnApplicationPause(paused);
}

void Engine::SendApplicationFocus(bool focused) {
  CollectComponents();
  for (Component* c : frameComponents_)
    if (c->IsActiveAndEnabled()) c->OnApplicationFocus(focused);
}

void Engine::RunUpdates() {
  // Components added during this pass wait for the next frame.
  CollectComponents();
  // A separate loop, so every Start in this pass has run before the first Update.
  for (Component* c : frameComponents_) {
    if (!c->started_ && c->IsActiveAndEnabled()) {
      c->started_ = true;
      c->Start();
    }
  }
  for (Component* c : frameComponents_)
    if (c->started_ && c->IsActiveAndEnabled()) c->Update();
}

void Engine::RunLateUpdates() {
  // Collected afresh because updates, tasks, tweens and clips may have changed the tree.
  // Components that appeared since RunUpdates are not started yet and are skipped.
  CollectComponents();
  for (Component* c : frameComponents_)
    if (c->started_ && c->IsActiveAndEnabled()) c->LateUpdate();
}

void Engine::Step() {
  frameRequested_ = false;  // a request is for the frame after the one it was made in
  inFrame_ = true;
  AdvanceTime();
  ReadInput();
  mainThread_.Drain();
  RunUpdates();
  tasks_.Tick();
  tweens_->Tick(time_.DeltaTime, time_.UnscaledDeltaTime);
  animations_->Tick(time_.DeltaTime);
  RunLateUpdates();
  physics_->UpdateContacts();
  scene_->FlushDestroyed();
  inFrame_ = false;
  // Applied before drawing, so this frame already shows the new scene, though RunUpdates first
  // reaches it in the next one.
  ApplySceneChange();
  renderer_->Render(*scene_);
}

const char* Engine::AwakeReason() const {
  if (quitRequested_) return "quit";
  if (!pendingScene_.empty()) return "scene change";
  if (frameRequested_) return "frame requested";
  if (mainThread_.Pending() > 0) return "main-thread work";
  if (tweens_->Busy()) return "tween";
  if (animations_->Busy()) return "clip";
  if (tasks_.SecondsUntilDue() <= 0) return "frame task";
  return "";
}

double Engine::SecondsUntilNextFrame() const {
  // Tests the first character: an empty reason means nothing needs a frame at once.
  if (*AwakeReason()) return 0;
  return tasks_.SecondsUntilDue();
}

void Engine::Run() {
  while (!quitRequested_) Step();
}

}  // namespace engine
