/*
 * Turns clip JSON into checked AnimationClip and AnimatorController values and keeps them in maps
 * by name. The readers throw ParseError at the first fault, so playback can rely on key times in
 * order and on transitions that name listed states. LoadText catches the throw, turns it into text
 * for *error, and fills the maps only once the whole text has been read. LoadFile and
 * LoadDirectory both end in LoadText, and Shared fills one library from the assets folder on first
 * use.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/platform/AssetsDirectory.h"
#include "engine/platform/Log.h"

namespace engine {

using nlohmann::json;

glm::vec4 ClipTrack::Evaluate(float time) const {
  return Curve::Evaluate(time, glm::vec4(0.0f));
}

// The first of two states with the same name wins. The pointer leads into States and lasts only
// while that list is unchanged.
const AnimatorState* AnimatorController::FindState(const std::string& name) const {
  for (const AnimatorState& s : States)
    if (s.Name == name) return &s;
  return nullptr;
}

namespace {

// Kept apart from json::exception so LoadText can tell a fault in the content from text that is
// not JSON.
struct ParseError {
  std::string What;
};

// Being noreturn lets ReadProperty end in a call to it without returning a value.
[[noreturn]] void Fail(const std::string& what) { throw ParseError{what}; }

// How many numbers a key's value holds. UniformScale and RotationZ fall under the default of 1, so
// ReadClip must settle the property before it asks.
int Width(ClipProperty p) {
  switch (p) {
    case ClipProperty::Position:
    case ClipProperty::Scale:
    case ClipProperty::Rotation: return 3;
    case ClipProperty::Color: return 4;
    default: return 1;
  }
}

ClipProperty ReadProperty(const std::string& s, const std::string& where) {
  if (s == "position") return ClipProperty::Position;
  if (s == "scale") return ClipProperty::Scale;
  if (s == "rotation") return ClipProperty::Rotation;
  if (s == "color") return ClipProperty::Color;
  if (s == "alpha") return ClipProperty::Alpha;
  if (s == "active") return ClipProperty::Active;
  if (s == "x") return ClipProperty::X;
  if (s == "y") return ClipProperty::Y;
  if (s == "scaleX") return ClipProperty::ScaleX;
  if (s == "scaleY") return ClipProperty::ScaleY;
  if (s == "rotationZ") return ClipProperty::RotationZ;
  Fail(where + ": unknown property \"" + s + "\"");
}

// An optional key that is absent gives "", but one that is present with the wrong type fails even
// when optional.
std::string Text(const json& o, const char* key, const std::string& where, bool required = true) {
  auto it = o.find(key);
  if (it == o.end()) {
    if (required) Fail(where + ": \"" + key + "\" is missing");
    return "";
  }
  if (!it->is_string()) Fail(where + ": \"" + key + "\" must be text");
  return it->get<std::string>();
}

AnimationClip ReadClip(const json& c, size_t index) {
  if (!c.is_object()) Fail("clip " + std::to_string(index) + " is not an object");
  AnimationClip clip;
  clip.Name = Text(c, "name", "clip " + std::to_string(index));
  const std::string where = "clip \"" + clip.Name + "\"";
  if (c.contains("loop")) {
    if (!c["loop"].is_boolean()) Fail(where + ": \"loop\" must be true or false");
    clip.Loop = c["loop"].get<bool>();
  }
  // The latest key time over all tracks, which becomes the clip's length when the file gives none.
  float lastKey = 0;
  if (!c.contains("tracks") || !c["tracks"].is_array()) Fail(where + ": \"tracks\" must be a list");
  for (const json& t : c["tracks"]) {
    if (!t.is_object()) Fail(where + ": a track is not an object");
    ClipTrack track;
    track.Path = Text(t, "path", where, false);
    // "property" wins when both spellings are present, and it is the name the error shows when
    // neither is.
    const char* propertyKey = t.contains("prop") && !t.contains("property") ? "prop" : "property";
    const std::string propertyName = Text(t, propertyKey, where);
    track.Property = ReadProperty(propertyName, where);
    // One number for a scale or a rotation: uniform scale, turn about z.
    if (t.contains("keys") && t["keys"].is_array() && !t["keys"].empty() && t["keys"][0].is_array() &&
        t["keys"][0].size() == 2 && t["keys"][0][1].is_number()) {
      // The first key decides for the whole track: "scale" keys [[0, 0], [0.25, 1.1]] become
      // UniformScale with width 1, and a later key of [0.35, [1, 1, 1]] then fails.
      if (track.Property == ClipProperty::Scale) track.Property = ClipProperty::UniformScale;
      if (track.Property == ClipProperty::Rotation) track.Property = ClipProperty::RotationZ;
    }
    std::string interp = Text(t, "interpolation", where, false);
    if (t.contains("smooth")) {
      if (!t["smooth"].is_boolean()) Fail(where + ": \"smooth\" must be true or false");
      // An explicit "interpolation" takes precedence over "smooth": true.
      if (t["smooth"].get<bool>() && interp.empty()) interp = "smooth";
    }
    if (interp == "smooth")
      track.Interpolation = ClipInterpolation::Smooth;
    else if (interp == "step")
      track.Interpolation = ClipInterpolation::Step;
    else if (!interp.empty() && interp != "linear")
      Fail(where + ": unknown interpolation \"" + interp + "\"");
    // An on/off flag never blends.
    if (track.Property == ClipProperty::Active) track.Interpolation = ClipInterpolation::Step;
    if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
      Fail(where + ": a track needs a non-empty \"keys\" list");
    const int width = Width(track.Property);
    for (const json& k : t["keys"]) {
      if (!k.is_array() || k.size() != 2 || !k[0].is_number())
        Fail(where + ": a key must be [time, value]");
      ClipKey key;
      key.Time = k[0].get<float>();
      if (key.Time < 0) Fail(where + ": key times cannot be negative");
      const json& v = k[1];
      if (width == 1) {
        if (!v.is_number()) Fail(where + ": the value of a " + propertyName + " key is one number");
        // Fills all four components with the number; Animation::Apply reads x.
        key.Value = glm::vec4(v.get<float>());
      } else {
        if (!v.is_array() || static_cast<int>(v.size()) != width)
          Fail(where + ": the value of a " + propertyName + " key is " + std::to_string(width) + " numbers");
        for (int i = 0; i < width; ++i) {
          if (!v[static_cast<size_t>(i)].is_number()) Fail(where + ": key values must be numbers");
          key.Value[i] = v[static_cast<size_t>(i)].get<float>();
        }
        // These properties have no fourth number, so w gets a fixed value.
        if (width == 3) key.Value.w = 0;
      }
      // Equal times pass: 0, 0.25, 0.25 is accepted, while 0.25 followed by 0.2 is not.
      if (!track.Keys.empty() && key.Time < track.Keys.back().Time) Fail(where + ": keys must be in time order");
      track.Keys.push_back(key);
      lastKey = std::max(lastKey, key.Time);
    }
    clip.Tracks.push_back(std::move(track));
  }
  clip.Length = lastKey;
  // A given length overrides the last key time either way. With keys up to 0.35, a length of 0.5
  // holds the last pose for 0.15 s more, and a length of 0.2 ends the clip before the later keys
  // are reached.
  if (c.contains("length")) {
    if (!c["length"].is_number() || c["length"].get<float>() < 0) Fail(where + ": \"length\" must be seconds");
    clip.Length = c["length"].get<float>();
  }
  return clip;
}

// States are read first because the default state and the transitions are checked against them.
// Clip names are not checked, as a clip may come from another file; a name that is not found is
// logged when the state plays it.
AnimatorController ReadController(const json& c, size_t index) {
  if (!c.is_object()) Fail("controller " + std::to_string(index) + " is not an object");
  AnimatorController ctl;
  ctl.Name = Text(c, "name", "controller " + std::to_string(index));
  const std::string where = "controller \"" + ctl.Name + "\"";
  if (!c.contains("states") || !c["states"].is_array() || c["states"].empty())
    Fail(where + ": \"states\" must be a non-empty list");
  for (const json& s : c["states"]) {
    if (!s.is_object()) Fail(where + ": a state is not an object");
    ctl.States.push_back({Text(s, "name", where), Text(s, "clip", where, false)});
  }
  ctl.DefaultState = Text(c, "default", where, false);
  if (ctl.DefaultState.empty()) ctl.DefaultState = ctl.States.front().Name;
  if (!ctl.FindState(ctl.DefaultState)) Fail(where + ": the default state \"" + ctl.DefaultState + "\" is not listed");
  if (c.contains("transitions")) {
    if (!c["transitions"].is_array()) Fail(where + ": \"transitions\" must be a list");
    for (const json& t : c["transitions"]) {
      if (!t.is_object()) Fail(where + ": a transition is not an object");
      AnimatorTransition tr;
      tr.From = Text(t, "from", where);
      tr.To = Text(t, "to", where);
      tr.Trigger = Text(t, "trigger", where, false);
      // Anything but a boolean true reads as false, so such a transition needs a trigger to pass
      // the next check.
      tr.OnEnd = t.contains("onEnd") && t["onEnd"].is_boolean() && t["onEnd"].get<bool>();
      if (tr.Trigger.empty() && !tr.OnEnd) Fail(where + ": a transition needs a \"trigger\" or \"onEnd\": true");
      // "Any" is special only as a source; a target must be a listed state.
      if (tr.From != "Any" && !ctl.FindState(tr.From)) Fail(where + ": unknown state \"" + tr.From + "\"");
      if (!ctl.FindState(tr.To)) Fail(where + ": unknown state \"" + tr.To + "\"");
      ctl.Transitions.push_back(tr);
    }
  }
  return ctl;
}

}  // namespace

bool ClipLibrary::LoadText(const std::string& text, const std::string& sourceName, std::string* error) {
  try {
    const json doc = json::parse(text);
    if (!doc.is_object()) Fail("the file must hold an object");
    // Results gather here first, so a fault in the last controller leaves the library as it was.
    std::vector<AnimationClip> clips;
    std::vector<AnimatorController> controllers;
    // Both lists are optional: an empty object loads successfully and adds nothing.
    if (doc.contains("clips")) {
      if (!doc["clips"].is_array()) Fail("\"clips\" must be a list");
      for (size_t i = 0; i < doc["clips"].size(); ++i) clips.push_back(ReadClip(doc["clips"][i], i));
    }
    if (doc.contains("controllers")) {
      if (!doc["controllers"].is_array()) Fail("\"controllers\" must be a list");
      for (size_t i = 0; i < doc["controllers"].size(); ++i)
        controllers.push_back(ReadController(doc["controllers"][i], i));
    }
    // Assigns into an existing entry in place, so pointers from FindClip stay valid and see the
    // new clip. Within one file the last of two equal names wins.
    for (auto& c : clips) clips_[c.Name] = std::move(c);
    for (auto& c : controllers) controllers_[c.Name] = std::move(c);
    return true;
  } catch (const json::exception& e) {
    if (error) *error = sourceName + ": not valid JSON (" + e.what() + ")";
  } catch (const ParseError& e) {
    if (error) *error = sourceName + ": " + e.What;
  }
  return false;
}

bool ClipLibrary::LoadFile(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = "cannot read clip file " + file.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return LoadText(text.str(), file.string(), error);
}

bool ClipLibrary::LoadDirectory(const std::filesystem::path& dir, std::string* error) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  // On failure to open the folder the iterator is already at its end, so the loop above adds
  // nothing and the reason is in ec.
  if (ec) {
    if (error) *error = "cannot list clip folder " + dir.string() + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified, and later files replace clips of the same name. Sorting makes
  // the result repeatable: a clip in both a.json and b.json comes from b.json.
  std::sort(files.begin(), files.end());
  // Files read before the failing one stay in the library.
  for (const auto& f : files)
    if (!LoadFile(f, error)) return false;
  return true;
}

std::vector<std::string> ClipLibrary::ClipNames() const {
  std::vector<std::string> names;
  for (const auto& [name, clip] : clips_) names.push_back(name);
  return names;
}

// The library owns the clip. No method removes entries, so the pointer lasts as long as the
// library.
const AnimationClip* ClipLibrary::FindClip(const std::string& name) const {
  auto it = clips_.find(name);
  return it == clips_.end() ? nullptr : &it->second;
}

const AnimatorController* ClipLibrary::FindController(const std::string& name) const {
  auto it = controllers_.find(name);
  return it == controllers_.end() ? nullptr : &it->second;
}

ClipLibrary& ClipLibrary::Shared() {
  // Built once, on the first call, and never deleted, so it can still be used while other statics
  // are destroyed at exit. A load error is logged and not retried; the library then holds what was
  // read before it.
  static ClipLibrary* library = [] {
    auto* lib = new ClipLibrary();
    const std::filesystem::path dir = AssetsDirectory() / "clips";
    std::string error;
    if (!lib->LoadDirectory(dir, &error)) Log::Error("animation clips not loaded: " + error);
    return lib;
  }();
  return *library;
}

}  // namespace engine
