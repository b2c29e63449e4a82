/*
 * Turns a list of named arguments into a Tween component on the target object and then moves it
 * along its curve frame by frame. Make parses the arguments, ends any running tween of the same
 * kind and attaches the new one. While the component is enabled it is registered with the engine's
 * TweenSystem, whose Tick calls Advance. Advance converts elapsed time into an eased fraction, and
 * Apply writes the result to the transform and the update callbacks. finished_ marks a tween as
 * over from the moment it is set, ahead of its destruction.
 */
#include "engine/tween/Tween.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

namespace {

// The cases follow the order of the alternatives in TweenValue, so reordering that variant means
// reordering these too.
const char* TypeName(const TweenValue& v) {
  switch (v.index()) {
    case 0: return "a number";
    case 1: return "a bool";
    case 2: return "a vector";
    case 3: return "text";
    case 4: return "a callback";
    case 5: return "a number callback";
    default: return "a vector callback";
  }
}

}  // namespace

// Returns null when the target is missing or destroyed, or when the main argument is absent or of
// the wrong type. Other bad arguments are logged and leave the default in place. The object owns
// the tween, and the returned pointer is only a reference to it.
Tween* Tween::Make(SceneObject* target, Kind kind, const TweenArgs& args) {
  if (!target || target->IsDestroyed()) {
    Log::Error("tween not started: no target object");
    return nullptr;
  }
  auto t = std::make_unique<Tween>();
  t->TweenKind = kind;
  const char* mainArg = kind == Kind::Position ? "position" : kind == Kind::Scale ? "scale" : "rotation";
  // A value tween has no mandatory argument: without "to" it heads for the zero vector.
  bool haveTarget = kind == Kind::Value;
  auto wrong = [&](const TweenArg& a, const char* wanted) {
    Log::Error("tween argument \"" + a.Name + "\" on \"" + target->Name() + "\" should be " + wanted + ", not " +
               TypeName(a.Value));
  };
  for (const TweenArg& a : args) {
    const std::string& n = a.Name;
    const TweenValue& v = a.Value;
    if (kind != Kind::Value && n == mainArg) {
      if (auto* p = std::get_if<glm::vec3>(&v)) {
        t->To = *p;
        haveTarget = true;
      } else {
        wrong(a, "a vector");
      }
    } else if (kind == Kind::Value && (n == "from" || n == "to")) {
      // A plain number fills all three components, so numbers and vectors share From and To. For
      // example, 0.5 becomes (0.5, 0.5, 0.5), and Apply hands x back to a float callback.
      glm::vec3 value;
      if (auto* f = std::get_if<float>(&v))
        value = glm::vec3(*f);
      else if (auto* p = std::get_if<glm::vec3>(&v))
        value = *p;
      else {
        wrong(a, "a number or a vector");
        continue;
      }
      if (n == "from") {
        t->From = value;
        t->FromSet = true;
      } else {
        t->To = value;
      }
    } else if (n == "islocal" || n == "ignoretimescale") {
      if (auto* b = std::get_if<bool>(&v))
        (n == "islocal" ? t->IsLocal : t->IgnoreTimeScale) = *b;
      else
        wrong(a, "a bool");
    } else if (n == "time" || n == "delay") {
      // Hash turns integers and doubles into float, so float is the one numeric type to test for.
      // Negative seconds become 0.
      if (auto* f = std::get_if<float>(&v))
        (n == "time" ? t->Time : t->Delay) = std::max(0.0f, *f);
      else
        wrong(a, "a number of seconds");
    } else if (n == "easetype" || n == "easyType" || n == "easytype") {
      auto* s = std::get_if<std::string>(&v);
      auto ease = s ? EaseFromName(*s) : std::nullopt;
      if (ease)
        t->Easing = *ease;
      else
        Log::Error("tween on \"" + target->Name() + "\": unknown ease type" + (s ? " \"" + *s + "\"" : ""));
    } else if (n == "looptype") {
      auto* s = std::get_if<std::string>(&v);
      if (s && *s == "none")
        t->Loop = LoopType::None;
      else if (s && *s == "loop")
        t->Loop = LoopType::Loop;
      else if (s && (*s == "pingPong" || *s == "pingpong"))
        t->Loop = LoopType::PingPong;
      else
        Log::Error("tween on \"" + target->Name() + "\": unknown loop type");
    } else if (n == "oncomplete") {
      if (auto* f = std::get_if<TweenCallback>(&v))
        t->OnComplete = *f;
      else
        wrong(a, "a callback without arguments");
    } else if (n == "onupdate") {
      if (auto* f = std::get_if<TweenFloatUpdate>(&v))
        t->OnUpdateFloat = *f;
      else if (auto* g = std::get_if<TweenVectorUpdate>(&v))
        t->OnUpdateVector = *g;
      else
        wrong(a, "a callback taking the value");
    } else if (n == "name") {
      if (auto* s = std::get_if<std::string>(&v))
        t->Name = *s;
      else
        wrong(a, "text");
    } else {
      Log::Error("tween on \"" + target->Name() + "\": unknown argument \"" + n + "\"");
    }
  }
  if (!haveTarget) {
    Log::Error(std::string("tween on \"") + target->Name() + "\" needs \"" + mainArg + "\"");
    return nullptr;
  }
  // One tween of a kind per object: the newer one takes over from where the older one got to.
  if (kind != Kind::Value)
    for (Tween* old : target->GetComponents<Tween>())
      if (old->TweenKind == kind && !old->finished_) {
        // Flagged before Destroy so that Count and Advance already treat the old tween as over.
        // Its OnComplete is not run here.
        old->finished_ = true;
        target->GetScene().Destroy(old);
      }
  // Added after the loop above, otherwise the new tween would find and end itself.
  return static_cast<Tween*>(target->AddComponent(std::move(t)));
}

Tween* Tween::MoveTo(SceneObject* target, const TweenArgs& args) { return Make(target, Kind::Position, args); }
Tween* Tween::ScaleTo(SceneObject* target, const TweenArgs& args) {
  TweenArgs local = args;
  // Make applies arguments in order, so this last entry wins over an "islocal" given by the
  // caller.
  local.push_back({"islocal", true});  // scale is always the local scale
  return Make(target, Kind::Scale, local);
}
Tween* Tween::RotateTo(SceneObject* target, const TweenArgs& args) { return Make(target, Kind::Rotation, args); }
Tween* Tween::ValueTo(SceneObject* target, const TweenArgs& args) { return Make(target, Kind::Value, args); }

// An empty name matches every tween on the object. Once finished_ is set, later Advance calls
// return at once.
void Tween::Stop(SceneObject* target, const std::string& name) {
  if (!target) return;
  for (Tween* t : target->GetComponents<Tween>()) {
    if (!name.empty() && t->Name != name) continue;
    t->finished_ = true;
    target->GetScene().Destroy(t);
  }
}

int Tween::Count(const SceneObject* target) {
  int n = 0;
  if (target)
    for (Tween* t : target->GetComponents<Tween>()) n += !t->finished_;
  return n;
}

// Registration follows the enabled state: a disabled tween gets no Advance, so elapsed_ stands
// still and the tween resumes where it paused.
void Tween::OnEnable() { GetEngine().Tweens().Register(this); }
void Tween::OnDisable() { GetEngine().Tweens().Unregister(this); }

// Reads the start value in the same space Apply writes to. A value tween has nothing to read and
// gets its own From back, which is zero unless "from" was given.
glm::vec3 Tween::Current() const {
  const Transform& tr = Object().GetTransform();
  switch (TweenKind) {
    case Kind::Position: return IsLocal ? tr.LocalPosition() : tr.Position();
    case Kind::Scale: return tr.LocalScale();
    case Kind::Rotation: return IsLocal ? tr.LocalEulerAngles() : tr.EulerAngles();
    case Kind::Value: return From;
  }
  return From;
}

void Tween::Apply(float eased) {
  // The fraction is not clamped, so curves that overshoot, such as EaseOutBack, carry the value
  // past To for a while.
  const glm::vec3 v = From + (To - From) * eased;
  Transform& tr = Object().GetTransform();
  switch (TweenKind) {
    case Kind::Position:
      if (IsLocal)
        tr.SetLocalPosition(v);
      else
        tr.SetPosition(v);
      break;
    case Kind::Scale: tr.SetLocalScale(v); break;
    case Kind::Rotation: {
      // Slerp takes the shorter arc: a turn from 0 to 270 degrees about one axis goes 90 degrees
      // the other way. The callbacks below still get the interpolated Euler angles in v.
      const glm::quat q = glm::slerp(EulerToQuat(From), EulerToQuat(To), eased);
      if (IsLocal)
        tr.SetLocalRotation(q);
      else
        tr.SetRotation(q);
      break;
    }
    case Kind::Value: break;
  }
  // Called after the transform is written, so a callback sees this frame's pose.
  if (OnUpdateFloat) OnUpdateFloat(v.x);
  if (OnUpdateVector) OnUpdateVector(v);
}

// elapsed_ counts from the first step and includes the delay. With Delay 0.5, Time 2 and elapsed_
// 1.0, run is 0.5 and t is 0.25 before easing.
void Tween::Advance(double scaledDelta, double unscaledDelta) {
  if (finished_) return;
  elapsed_ += IgnoreTimeScale ? unscaledDelta : scaledDelta;
  if (elapsed_ < Delay) return;
  // The start is read at the first step past the delay, not in Make, so movement during the delay
  // is taken into account. started_ keeps From fixed for later loop passes.
  if (!started_) {
    started_ = true;
    if (TweenKind != Kind::Value || !FromSet) From = Current();
  }
  const double run = elapsed_ - Delay;
  // Frame times add up with rounding; a hair short of the end counts as the end.
  const bool done = Time <= 0 || run >= Time - 1e-6;
  float t = Time <= 0 ? 1.0f : static_cast<float>(std::min(run / Time, 1.0));
  // Mirrored before easing, so the way back retraces the same curve in reverse.
  if (!forward_) t = 1 - t;
  Apply(Ease(Easing, t));
  if (!done) return;
  if (Loop == LoopType::None) {
    // Marked finished before the callback, so an OnComplete that counts tweens or starts the next
    // one no longer finds this one running. OnComplete is a member, so this order relies on
    // Destroy leaving the component alive until the callback returns.
    finished_ = true;
    GetScene().Destroy(this);
    if (OnComplete) OnComplete();
    return;
  }
  // Another pass: carry the overshoot so loops keep their rhythm.
  const double over = std::max(0.0, run - Time);
  // The delay is not waited out again. With Delay 1, Time 2 and elapsed_ 3.1, over is 0.1 and the
  // next pass starts at 1.1. The remainder drops whole passes when one frame spans several.
  elapsed_ = Delay + (Time > 0 ? std::fmod(over, static_cast<double>(Time)) : 0.0);
  if (Loop == LoopType::PingPong) forward_ = !forward_;
  // A looping tween calls this at the end of each pass, in either direction.
  if (OnComplete) OnComplete();
}

}  // namespace engine
