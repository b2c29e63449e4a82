#pragma once
// Tweens of an object's position, scale and rotation, and of plain values, configured by named
// arguments so calls read as the game describes them:
//
//   Tween::MoveTo(block, Hash("position", target, "islocal", true, "time", 0.3,
//                             "easetype", "easeOutExpo", "oncomplete", [=] { Landed(); }));
//   Tween::ValueTo(panel, Hash("from", 0.0f, "to", 1.0f, "time", 0.5,
//                              "onupdate", [=](float a) { SetAlpha(a); }));
//
// Arguments: "position" / "scale" / "rotation" (Euler degrees) (vec3), "from", "to" (float or
// vec3), "islocal" (bool, default false for position and rotation), "time" (seconds, default 1),
// "delay" (seconds), "easetype" (or the "easyType" spelling; an ease name, default
// "easeOutExpo"), "looptype" ("none", "loop", "pingPong"), "oncomplete" (no arguments),
// "onupdate" (float or vec3), "name" (to stop it by name), "ignoretimescale" (bool).
// Unknown names and wrong types are logged and ignored.
//
// A tween is a component of its object: it pauses while the object is inactive and goes with it.
// A new position, scale or rotation tween on an object replaces the running one of that kind.
// Stop ends tweens without calling their callbacks.
#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/tween/Ease.h"

namespace engine {

using TweenCallback = std::function<void()>;
using TweenFloatUpdate = std::function<void(float)>;
using TweenVectorUpdate = std::function<void(glm::vec3)>;
using TweenValue =
    std::variant<float, bool, glm::vec3, std::string, TweenCallback, TweenFloatUpdate, TweenVectorUpdate>;

struct TweenArg {
  std::string Name;
  TweenValue Value;
};
using TweenArgs = std::vector<TweenArg>;

namespace detail {
template <class T>
TweenValue ToTweenValue(T&& v) {
  using D = std::decay_t<T>;
  if constexpr (std::is_same_v<D, bool>) {
    return v;
  } else if constexpr (std::is_arithmetic_v<D>) {
    return static_cast<float>(v);
  } else if constexpr (std::is_convertible_v<D, std::string>) {
    return std::string(v);
  } else if constexpr (std::is_same_v<D, glm::vec3>) {
    return v;
  } else if constexpr (std::is_invocable_v<D, float>) {
    return TweenFloatUpdate(std::forward<T>(v));
  } else if constexpr (std::is_invocable_v<D, glm::vec3>) {
    return TweenVectorUpdate(std::forward<T>(v));
  } else {
    static_assert(std::is_invocable_v<D>, "a tween argument is a number, bool, vec3, text or callback");
    return TweenCallback(std::forward<T>(v));
  }
}
inline void AddPairs(TweenArgs&) {}
template <class V, class... Rest>
void AddPairs(TweenArgs& out, const char* name, V&& value, Rest&&... rest) {
  out.push_back({name, ToTweenValue(std::forward<V>(value))});
  AddPairs(out, std::forward<Rest>(rest)...);
}
}  // namespace detail

// Name/value pairs: Hash("time", 0.3, "easetype", "linear").
template <class... Args>
TweenArgs Hash(Args&&... args) {
  static_assert(sizeof...(Args) % 2 == 0, "Hash takes name/value pairs");
  TweenArgs out;
  detail::AddPairs(out, std::forward<Args>(args)...);
  return out;
}

enum class LoopType { None, Loop, PingPong };

class Tween : public Component {
 public:
  enum class Kind { Position, Scale, Rotation, Value };

  static Tween* MoveTo(SceneObject* target, const TweenArgs& args);
  static Tween* ScaleTo(SceneObject* target, const TweenArgs& args);
  static Tween* RotateTo(SceneObject* target, const TweenArgs& args);
  static Tween* ValueTo(SceneObject* target, const TweenArgs& args);
  // Ends the object's tweens (only those called `name` when given) without their callbacks.
  static void Stop(SceneObject* target, const std::string& name = "");
  static int Count(const SceneObject* target);

  Kind TweenKind = Kind::Value;
  std::string Name;
  glm::vec3 From{0.0f}, To{0.0f};
  bool FromSet = false;
  bool IsLocal = false;
  float Time = 1;
  float Delay = 0;
  EaseType Easing = EaseType::EaseOutExpo;
  LoopType Loop = LoopType::None;
  bool IgnoreTimeScale = false;
  TweenCallback OnComplete;
  TweenFloatUpdate OnUpdateFloat;
  TweenVectorUpdate OnUpdateVector;

  bool IsFinished() const { return finished_; }
  // Called by the TweenSystem once a frame.
  void Advance(double scaledDelta, double unscaledDelta);
  void OnEnable() override;
  void OnDisable() override;

 private:
  static Tween* Make(SceneObject* target, Kind kind, const TweenArgs& args);
  void Apply(float eased);
  glm::vec3 Current() const;
  double elapsed_ = 0;
  bool started_ = false;
  bool forward_ = true;
  bool finished_ = false;
};

}  // namespace engine
