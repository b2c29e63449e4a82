#pragma once
// Named animation clips as data: keyframed tracks on an object or on a child found by path, read
// from assets/clips/*.json, and small state machines (controllers) whose states play clips and
// whose transitions fire on named triggers or when a state's clip ends.
//
// A clip file:
//   { "clips": [ { "name": "Button_Show", "length": 0.35, "loop": false,
//       "tracks": [ { "path": "", "property": "scale", "interpolation": "linear",
//                     "keys": [[0, [0, 0, 1]], [0.25, [1.1, 1.1, 1]], [0.35, [1, 1, 1]]] },
//                   { "path": "Icon", "property": "alpha", "keys": [[0, 0], [0.35, 1]] } ] } ],
//     "controllers": [ { "name": "Popup", "default": "Hidden",
//       "states": [ { "name": "Hidden", "clip": "Popup_Hide" }, { "name": "Shown", "clip": "Popup_Show" } ],
//       "transitions": [ { "from": "Any", "to": "Shown", "trigger": "Show" },
//                        { "from": "Shown", "to": "Hidden", "trigger": "Hide" } ] } ] }
//
// Properties: "position", "scale", "rotation" (local, Euler degrees; 3 numbers), "color" (4
// numbers, the Graphic's colour), "alpha" (1 number: a CanvasGroup's alpha when the object has
// one, else the Graphic's, or a group made on demand when the player says so), "active" (1
// number, 0 or 1, never blended), and single channels of one number each: "x", "y" (local
// position), "scaleX", "scaleY", "rotationZ"; a "scale" key of one number scales x and y alike
// (z stays) and a "rotation" key of one number turns about z. Interpolation is "linear"
// (default), "smooth" (ease in and out between keys) or "step"; "prop" is read as "property" and
// "smooth": true as "interpolation": "smooth", the short form the screen clips are written in. A
// transition with "onEnd": true fires when the state's clip has played to its end.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/Curve.h"

namespace engine {

enum class ClipProperty { Position, Scale, Rotation, Color, Alpha, Active, X, Y, UniformScale, ScaleX, ScaleY, RotationZ };
// A track's interpolation is its curve's: linear (the default), smooth or step.
using ClipInterpolation = CurveInterpolation;
using ClipKey = CurveKey<glm::vec4>;

// One channel of a clip: a curve of values (one to four numbers) on the animated object or a child.
struct ClipTrack : Curve<glm::vec4> {
  std::string Path;  // "" is the animated object itself; "A/B" a descendant
  ClipProperty Property = ClipProperty::Position;
  ClipTrack() { Interpolation = CurveInterpolation::Linear; }
  // The value at `time`, holding the first and last keys beyond the ends (an "active" track is
  // read as a step).
  glm::vec4 Evaluate(float time) const;
};

struct AnimationClip {
  std::string Name;
  float Length = 0;
  bool Loop = false;
  std::vector<ClipTrack> Tracks;
};

struct AnimatorState {
  std::string Name;
  std::string Clip;
};

struct AnimatorTransition {
  std::string From;  // a state name or "Any"
  std::string To;
  std::string Trigger;  // empty with OnEnd
  bool OnEnd = false;
};

struct AnimatorController {
  std::string Name;
  std::string DefaultState;
  std::vector<AnimatorState> States;
  std::vector<AnimatorTransition> Transitions;
  const AnimatorState* FindState(const std::string& name) const;
};

// Every clip and controller the game knows, by name.
class ClipLibrary {
 public:
  // Reads one clip file; false, with the file and the fault in *error, when it is malformed
  // (nothing of that file is kept then). A clip or controller of an existing name replaces it.
  bool LoadFile(const std::filesystem::path& file, std::string* error);
  bool LoadText(const std::string& json, const std::string& sourceName, std::string* error);
  // Every *.json in a folder, in name order; the first error stops it.
  bool LoadDirectory(const std::filesystem::path& dir, std::string* error);

  const AnimationClip* FindClip(const std::string& name) const;
  const AnimatorController* FindController(const std::string& name) const;
  size_t ClipCount() const { return clips_.size(); }
  std::vector<std::string> ClipNames() const;

  // The library the game's clips are loaded into (clips/ of the assets folder, on first use).
  static ClipLibrary& Shared();

 private:
  std::map<std::string, AnimationClip> clips_;
  std::map<std::string, AnimatorController> controllers_;
};

}  // namespace engine
