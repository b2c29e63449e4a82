/*
 * Loads keyframed clips from JSON into a shared library and poses objects with them. Play finds a
 * clip by name, which loads the default file on first use, and applies the starting pose at once;
 * Update then moves the time on and applies the pose again each frame. Apply keeps no state of its
 * own: it evaluates each track at the given time and writes the result to the target. A player
 * holds a plain pointer into the library, so don't load new clips while one is playing.
 */
#include "ui/UiClip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Engine.h"
#include "engine/platform/AssetsDirectory.h"
#include "engine/platform/Log.h"
#include "engine/ui/Canvas.h"

namespace jamgrid::ui {

namespace {

std::string DefaultClipsFile() {
  return (engine::AssetsDirectory() / "clips" / "screens.json").string();
}

// Writes to out only when the name matches; an unknown name leaves it untouched and returns false.
bool PropertyFromName(const std::string& s, ClipProperty* out) {
  static const std::pair<const char*, ClipProperty> names[] = {
      {"alpha", ClipProperty::Alpha}, {"x", ClipProperty::X},           {"y", ClipProperty::Y},
      {"scale", ClipProperty::Scale}, {"scaleX", ClipProperty::ScaleX}, {"scaleY", ClipProperty::ScaleY},
      {"rotation", ClipProperty::Rotation}, {"active", ClipProperty::Active}};
  for (auto& [n, p] : names)
    if (s == n) {
      *out = p;
      return true;
    }
  return false;
}

}  // namespace

// Holds the first value before the first key and the last value after the last. Between keys (0,
// 0) and (1, 10), time 0.25 gives 2.5 on a straight line and about 1.56 when smooth.
float ClipTrack::Evaluate(float time) const {
  if (keys.empty()) return 0;
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    // Stops at the first key not earlier than the time, so the time lies after key a and no later
    // than key b.
    if (time > keys[i].time) continue;
    const ClipKey& a = keys[i - 1];
    const ClipKey& b = keys[i];
    // The old value lasts up to and including the time of key b; a track's final key is handled by
    // the early return above.
    if (property == ClipProperty::Active) return a.value;  // steps, never blends
    const float span = b.time - a.time;
    float f = span > 0 ? (time - a.time) / span : 1.0f;
    if (smooth) f = f * f * (3 - 2 * f);
    return a.value + (b.value - a.value) * f;
  }
  return keys.back().value;
}

ClipLibrary& ClipLibrary::Shared() {
  static ClipLibrary library;
  return library;
}

void ClipLibrary::EnsureLoaded() {
  if (loaded_) return;
  // Set before the load, so a missing or broken file is tried and logged once instead of on every
  // lookup.
  loaded_ = true;
  std::string error;
  if (!LoadFile(DefaultClipsFile(), &error)) engine::Log::Error("interface clips: " + error);
}

bool ClipLibrary::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return LoadText(ss.str(), error);
}

bool ClipLibrary::LoadText(const std::string& text, std::string* error) {
  // Clips are gathered here and moved into the library only after the whole text has passed, so an
  // exception halfway leaves the old ones in place.
  std::map<std::string, UiClip> clips;
  try {
    const nlohmann::json doc = nlohmann::json::parse(text);
    for (const auto& c : doc.at("clips")) {
      UiClip clip;
      clip.name = c.at("name").get<std::string>();
      clip.loop = c.value("loop", false);
      for (const auto& t : c.at("tracks")) {
        ClipTrack track;
        track.path = t.value("path", "");
        const std::string prop = t.at("prop").get<std::string>();
        if (!PropertyFromName(prop, &track.property))
          throw std::runtime_error("clip " + clip.name + ": unknown property \"" + prop + "\"");
        track.smooth = t.value("smooth", false);
        for (const auto& k : t.at("keys")) {
          if (!k.is_array() || k.size() != 2) throw std::runtime_error("clip " + clip.name + ": a key is [time, value]");
          track.keys.push_back({k[0].get<float>(), k[1].get<float>()});
        }
        if (track.keys.empty()) throw std::runtime_error("clip " + clip.name + ": a track without keys");
        // Equal times pass the check and make a jump: the earlier key's value holds at that moment
        // and the later one's applies just after.
        if (!std::is_sorted(track.keys.begin(), track.keys.end(),
                            [](const ClipKey& a, const ClipKey& b) { return a.time < b.time; }))
          throw std::runtime_error("clip " + clip.name + ": keys out of time order");
        // The longest track sets the clip's length: tracks ending at 0.3 and 0.5 give 0.5, and the
        // shorter one holds its last value meanwhile.
        clip.length = std::max(clip.length, track.keys.back().time);
        clip.tracks.push_back(std::move(track));
      }
      // Checked first because the assignment below would silently replace the earlier clip.
      if (clips.count(clip.name)) throw std::runtime_error("clip " + clip.name + " defined twice");
      clips[clip.name] = std::move(clip);
    }
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  clips_ = std::move(clips);
  loaded_ = true;
  return true;
}

// The cast lets a const lookup trigger the first load. The returned pointer stays valid until the
// library's clips are replaced.
const UiClip* ClipLibrary::Find(const std::string& name) const {
  const_cast<ClipLibrary*>(this)->EnsureLoaded();
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second;
}

engine::CanvasGroup& GroupOf(engine::SceneObject& object) {
  if (auto* g = object.GetComponent<engine::CanvasGroup>()) return *g;
  return *object.AddComponent<engine::CanvasGroup>();
}

void ClipPlayer::Apply(const UiClip& clip, engine::SceneObject& root, float time) {
  for (const ClipTrack& track : clip.tracks) {
    engine::SceneObject* target = track.path.empty() ? &root : root.FindChild(track.path);
    // A path that matches no child skips only this track; the others still apply.
    if (!target) continue;
    const float v = track.Evaluate(time);
    engine::Transform& tm = target->GetTransform();
    // Position and scale are read afresh for each track, so an X and a Y track on the same object
    // add up instead of undoing each other.
    glm::vec3 p = tm.LocalPosition();
    glm::vec3 s = tm.LocalScale();
    switch (track.property) {
      case ClipProperty::Alpha: GroupOf(*target).Alpha = v; break;
      case ClipProperty::X: p.x = v; tm.SetLocalPosition(p); break;
      case ClipProperty::Y: p.y = v; tm.SetLocalPosition(p); break;
      // Sets both axes, so a ScaleX or ScaleY track for the same object must come later in the
      // clip to have an effect.
      case ClipProperty::Scale: tm.SetLocalScale(glm::vec3(v, v, 1)); break;
      case ClipProperty::ScaleX: s.x = v; tm.SetLocalScale(s); break;
      case ClipProperty::ScaleY: s.y = v; tm.SetLocalScale(s); break;
      case ClipProperty::Rotation: tm.SetLocalEulerAngles(glm::vec3(0, 0, v)); break;
      case ClipProperty::Active:
        // The root is left alone, because switching it off would disable the player and stop the
        // clip. Values from 0.5 up mean active, and SetActive is called only on a real change.
        if (target != &root && target->ActiveSelf() != (v >= 0.5f)) target->SetActive(v >= 0.5f);
        break;
    }
  }
}

// Needs the name both in this player's list and in the library, whereas Play asks only the
// library.
bool ClipPlayer::Has(const std::string& name) const {
  return std::find(Clips.begin(), Clips.end(), name) != Clips.end() && ClipLibrary::Shared().Find(name);
}

float ClipPlayer::Length(const std::string& name) const {
  const UiClip* c = ClipLibrary::Shared().Find(name);
  return c ? c->length : 0;
}

bool ClipPlayer::Play(const std::string& name, float speed) {
  const UiClip* clip = ClipLibrary::Shared().Find(name);
  // An unknown name leaves the clip that is already running untouched.
  if (!clip) {
    engine::Log::Error("no interface clip \"" + name + "\" on " + Object().Name());
    return false;
  }
  clip_ = clip;
  current_ = name;
  speed_ = speed;
  // A negative speed runs backwards, so it starts at the end.
  time_ = speed >= 0 ? 0 : clip->length;
  playing_ = true;
  Apply(*clip, Object(), time_);
  return true;
}

void ClipPlayer::Sample(const std::string& name, float time) {
  // An unknown name changes no pose but still stops the player.
  if (const UiClip* clip = ClipLibrary::Shared().Find(name)) Apply(*clip, Object(), time);
  playing_ = false;
}

void ClipPlayer::SampleEnd(const std::string& name) { Sample(name, Length(name)); }

void ClipPlayer::Update() {
  if (!playing_ || !clip_) return;
  time_ += static_cast<float>(GetEngine().GetTime().DeltaTime) * speed_;
  if (clip_->loop && clip_->length > 0) {
    // fmod keeps the sign, so backward play needs the correction: with length 2, 2.2 wraps to 0.2
    // and -0.1 to 1.9. A loop of zero length skips this branch, since fmod by zero gives NaN.
    time_ = std::fmod(time_, clip_->length);
    if (time_ < 0) time_ += clip_->length;
    Apply(*clip_, Object(), time_);
    return;
  }
  const bool done = speed_ >= 0 ? time_ >= clip_->length : time_ <= 0;
  // Clamps an overshoot so the final pose is exact: a clip of 0.5 that reaches 0.52 is posed at
  // 0.5.
  if (done) time_ = speed_ >= 0 ? clip_->length : 0;
  // The last pose is applied before the clip reads as stopped, so a wait for the end sees it.
  Apply(*clip_, Object(), time_);
  if (done) playing_ = false;
}

// A disabled player stops where it is; enabling it again does not resume the clip.
void ClipPlayer::OnDisable() { playing_ = false; }

}  // namespace jamgrid::ui
