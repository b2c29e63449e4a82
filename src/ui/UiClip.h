#pragma once
// Named interface clips: keyframed tracks of alpha, offset, scale, turn and active flag, played on
// a widget and on children named by path. Clip definitions are data (assets/clips/screens.json);
// a widget plays them by name.
//
// Offsets and scales go to the objects' Transform, which the interface adds on top of the layout
// (RectTransform), so a clip never fights the layout; alpha goes to a CanvasGroup made on demand.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class CanvasGroup;
}

namespace jamgrid::ui {

struct ClipKey {
  float time = 0;
  float value = 0;
};

enum class ClipProperty { Alpha, X, Y, Scale, ScaleX, ScaleY, Rotation, Active };

struct ClipTrack {
  std::string path;  // "" for the playing object, else a child path ("Control", "Stars/Star1")
  ClipProperty property = ClipProperty::Alpha;
  bool smooth = false;  // ease in and out between keys instead of straight lines
  std::vector<ClipKey> keys;
  float Evaluate(float time) const;
};

struct UiClip {
  std::string name;
  float length = 0;
  bool loop = false;  // plays until stopped or replaced (shines, glows)
  std::vector<ClipTrack> tracks;
};

// Every clip of the game by name, read once from the assets.
class ClipLibrary {
 public:
  static ClipLibrary& Shared();
  // Replaces the clips with those of a JSON text; false (and nothing changed) on a bad text.
  bool LoadText(const std::string& json, std::string* error);
  bool LoadFile(const std::string& path, std::string* error);
  const UiClip* Find(const std::string& name) const;
  size_t Count() const { return clips_.size(); }

 private:
  std::map<std::string, UiClip> clips_;
  bool loaded_ = false;
  friend class ClipPlayer;
  void EnsureLoaded();
};

// Plays one clip at a time on its object, like a legacy animation component.
class ClipPlayer : public engine::CloneableComponent<ClipPlayer> {
 public:
  // The clips this player knows, in order; BaseUI takes its show and hide clips from here.
  std::vector<std::string> Clips;

  bool Has(const std::string& name) const;
  // Starts `name` from its start (or from its end, backwards). False for an unknown clip.
  bool Play(const std::string& name, float speed = 1);
  bool PlayBackwards(const std::string& name) { return Play(name, -1); }
  void Stop() { playing_ = false; }
  bool IsPlaying() const { return playing_; }
  bool IsPlaying(const std::string& name) const { return playing_ && current_ == name; }
  const std::string& Current() const { return current_; }
  // Applies the pose of `name` at `time` and stops (the "set, sample, stop" of a clip).
  void Sample(const std::string& name, float time);
  void SampleEnd(const std::string& name);
  float Length(const std::string& name) const;

  void Update() override;
  void OnDisable() override;

  // Applies a clip's pose at `time` to `root` and its children.
  static void Apply(const UiClip& clip, engine::SceneObject& root, float time);

 private:
  std::string current_;
  const UiClip* clip_ = nullptr;
  float time_ = 0;
  float speed_ = 1;
  bool playing_ = false;
};

engine::CanvasGroup& GroupOf(engine::SceneObject& object);

}  // namespace jamgrid::ui
