/*
 * Moves a clip's clock forward, writes the track values for that time onto scene objects, and runs
 * a state machine that picks which clip plays. Both components register with the engine's
 * AnimationSystem when enabled and leave it when disabled; that system calls their Advance each
 * frame. Clips must advance before state machines, because an Animator reads FinishedThisFrame,
 * which the next Advance or Play clears. An Animator plays nothing itself: it drives the Animation
 * on the same object and looks its controller up in that component's Library.
 */
#include "engine/anim/Animation.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine {

// Looked up by name on each use and never cached, so a clip replaced in the library shows from the
// next frame on.
const AnimationClip* Animation::Find(const std::string& clip) const {
  return (Library ? *Library : ClipLibrary::Shared()).FindClip(clip);
}

float Animation::ClipLength(const std::string& clip) const {
  const AnimationClip* c = Find(clip);
  return c ? c->Length : 0.0f;
}

bool Animation::Lists(const std::string& clip) const {
  return std::find(Clips.begin(), Clips.end(), clip) != Clips.end() && HasClip(clip);
}

void Animation::OnEnable() { GetEngine().Animations().Register(this); }
void Animation::OnDisable() {
  // A clip on a switched-off object does not wait to resume: whoever waits for its end goes on.
  playing_ = false;
  GetEngine().Animations().Unregister(this);
}

bool Animation::Play(const std::string& clip, float speed) {
  const AnimationClip* c = Find(clip);
  if (!c) {
    Log::Error("no animation clip \"" + clip + "\" for \"" + Object().Name() + "\"");
    return false;
  }
  current_ = clip;
  speed_ = speed;
  // A clip of 0.35 s played at speed -1 starts at 0.35 and counts down to 0. Speed 0 counts as
  // forwards.
  time_ = speed >= 0 ? 0 : c->Length;
  playing_ = true;
  // Otherwise the end of the previous clip could be taken for the end of this one and fire an
  // onEnd transition.
  finishedThisFrame_ = false;
  Apply(*c, time_);
  return true;
}

bool Animation::PlayReversible(const std::string& clip, float speed) {
  // Only the speed changes, time_ stays: a clip at 0.1 s given speed -1 is back at its start 0.1 s
  // later.
  if (!IsPlaying(clip)) return Play(clip, speed);
  speed_ = speed;
  return true;
}

void Animation::Stop() { playing_ = false; }

bool Animation::Sample(const std::string& clip, float time) {
  // Playback stops even when the name is unknown. current_ and time_ still describe the clip that
  // was playing, not the sampled one.
  playing_ = false;
  const AnimationClip* c = Find(clip);
  if (!c) return false;
  Apply(*c, time);
  return true;
}

void Animation::Advance(float dt) {
  finishedThisFrame_ = false;
  if (!playing_) return;
  const AnimationClip* c = Find(current_);
  if (!c) {
    playing_ = false;
    return;
  }
  time_ += dt * speed_;
  // fmod keeps the sign, so backwards play needs the correction: with Length 2, a time of -0.2
  // becomes 1.8. A looping clip of zero length would divide by zero here, so it ends like a plain
  // clip instead.
  if (c->Loop && c->Length > 0) {
    time_ = std::fmod(time_, c->Length);
    if (time_ < 0) time_ += c->Length;
  } else if (speed_ >= 0 ? time_ >= c->Length : time_ <= 0) {
    // Clamps the overshoot so the final pose is exact: 0.34 + 0.016 passes a Length of 0.35 and is
    // set back to 0.35.
    time_ = speed_ >= 0 ? c->Length : 0;
    playing_ = false;
    finishedThisFrame_ = true;
  }
  // The last pose is applied on the frame the clip reads as stopped, so a wait for the end sees it.
  Apply(*c, time_);
}

void Animation::Apply(const AnimationClip& clip, float time) {
  for (const ClipTrack& track : clip.Tracks) {
    SceneObject* target = track.Path.empty() ? &Object() : Object().FindChild(track.Path);
    if (!target) continue;  // a clip may animate parts a variant of the widget lacks
    const glm::vec4 v = track.Evaluate(time);
    Transform& t = target->GetTransform();
    switch (track.Property) {
      case ClipProperty::Position: t.SetLocalPosition(glm::vec3(v)); break;
      case ClipProperty::Scale: t.SetLocalScale(glm::vec3(v)); break;
      case ClipProperty::Rotation: t.SetLocalEulerAngles(glm::vec3(v)); break;
      case ClipProperty::Color:
        if (auto* g = target->GetComponent<Graphic>()) g->Color = v;
        break;
      case ClipProperty::Alpha:
        if (auto* group = target->GetComponent<CanvasGroup>())
          group->Alpha = v.x;
        else if (AlphaMakesGroup)
          GroupOf(*target).Alpha = v.x;
        else if (auto* g = target->GetComponent<Graphic>())
          g->Color.a = v.x;
        break;
      // Single-channel tracks read the other components back from the transform, so separate x and
      // y tracks on one target add up instead of erasing each other.
      case ClipProperty::X: t.SetLocalPosition({v.x, t.LocalPosition().y, t.LocalPosition().z}); break;
      case ClipProperty::Y: t.SetLocalPosition({t.LocalPosition().x, v.x, t.LocalPosition().z}); break;
      case ClipProperty::UniformScale: t.SetLocalScale({v.x, v.x, t.LocalScale().z}); break;
      case ClipProperty::ScaleX: t.SetLocalScale({v.x, t.LocalScale().y, t.LocalScale().z}); break;
      case ClipProperty::ScaleY: t.SetLocalScale({t.LocalScale().x, v.x, t.LocalScale().z}); break;
      case ClipProperty::RotationZ: {
        glm::vec3 e = t.LocalEulerAngles();
        e.z = v.x;
        t.SetLocalEulerAngles(e);
        break;
      }
      case ClipProperty::Active:
        // Never switch off the object that plays the clip: it would stop itself.
        if (target != &Object()) target->SetActive(v.x >= 0.5f);
        break;
    }
  }
}

// Uses the Animation's library when it has one, so that a controller and the clips its states name
// come from the same place.
const AnimatorController* Animator::Find() const {
  const Animation* a = Object().GetComponent<Animation>();
  return ((a && a->Library) ? *a->Library : ClipLibrary::Shared()).FindController(Controller);
}

Animation* Animator::Clips() {
  Animation* a = Object().GetComponent<Animation>();
  return a ? a : Object().AddComponent<Animation>();
}

void Animator::OnEnable() { GetEngine().Animations().Register(this); }
void Animator::OnDisable() { GetEngine().Animations().Unregister(this); }

void Animator::Start() {
  // A Play or Advance that came before Start has already chosen a state, which must not be reset
  // to the default.
  if (!state_.empty()) return;
  const AnimatorController* c = Find();
  if (!c) {
    Log::Error("no animator controller \"" + Controller + "\" for \"" + Object().Name() + "\"");
    return;
  }
  Play(c->DefaultState);
}

bool Animator::Play(const std::string& stateName) {
  const AnimatorController* c = Find();
  const AnimatorState* s = c ? c->FindState(stateName) : nullptr;
  if (!s) {
    Log::Error("animator \"" + Controller + "\" has no state \"" + stateName + "\"");
    return false;
  }
  state_ = s->Name;
  // A state without a clip leaves the running clip alone.
  if (!s->Clip.empty()) Clips()->Play(s->Clip);
  return true;
}

bool Animator::HasPendingTransition() const {
  const AnimatorController* c = Find();
  if (!c || triggers_.empty()) return false;
  for (const AnimatorTransition& t : c->Transitions)
    if ((t.From == "Any" || t.From == state_) && !t.Trigger.empty() && triggers_.count(t.Trigger)) return true;
  return false;
}

void Animator::Advance() {
  const AnimatorController* c = Find();
  if (!c) return;
  if (state_.empty()) Play(c->DefaultState);
  Animation* clips = Object().GetComponent<Animation>();
  const bool ended = clips && clips->FinishedThisFrame();
  for (const AnimatorTransition& t : c->Transitions) {
    if (t.From != "Any" && t.From != state_) continue;
    // Without this, a transition from "Any" on end would re-enter its own state and restart the
    // clip each time it finished.
    if (t.From == "Any" && t.To == state_ && t.OnEnd) continue;
    if (!t.Trigger.empty()) {
      if (!triggers_.count(t.Trigger)) continue;
      // A trigger is used up by the transition it fires; one that nothing here listens to stays
      // set for a later state. When a transition has both a trigger and onEnd, the trigger alone
      // decides. List order settles which transition wins.
      triggers_.erase(t.Trigger);
    } else if (!(t.OnEnd && ended)) {
      continue;
    }
    Play(t.To);
    return;  // one transition a frame
  }
}

}  // namespace engine
