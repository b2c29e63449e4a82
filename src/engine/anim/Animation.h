#pragma once
// Plays named clips (see AnimationClip.h) on its object: Play, Stop, IsPlaying, Sample at a time.
// Animator adds a state machine on top, driven by named triggers.
#include <set>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"

namespace engine {

class Animation : public CloneableComponent<Animation> {
 public:
  // Where clips are looked up; null uses ClipLibrary::Shared().
  const ClipLibrary* Library = nullptr;

  // Starts `clip` from its beginning (and shows its first frame at once). False, and logged,
  // when no clip has that name.
  bool Play(const std::string& clip);
  // Stops where it is; the pose stays.
  void Stop();
  bool IsPlaying() const { return playing_; }
  bool IsPlaying(const std::string& clip) const { return playing_ && current_ == clip; }
  const std::string& CurrentClip() const { return current_; }
  float Time() const { return time_; }
  // Poses the object as `clip` is at `time` without playing it; false when there is no such clip.
  bool Sample(const std::string& clip, float time);
  bool HasClip(const std::string& clip) const { return Find(clip) != nullptr; }
  float ClipLength(const std::string& clip) const;
  // True on the frame the current clip reached its end (a looping clip never ends).
  bool FinishedThisFrame() const { return finishedThisFrame_; }

  void Advance(float deltaTime);
  void OnEnable() override;
  void OnDisable() override;

 private:
  const AnimationClip* Find(const std::string& clip) const;
  void Apply(const AnimationClip& clip, float time);
  std::string current_;
  float time_ = 0;
  bool playing_ = false;
  bool finishedThisFrame_ = false;
};

class Animator : public CloneableComponent<Animator> {
 public:
  std::string Controller;  // name of a controller in the library

  void SetTrigger(const std::string& trigger) { triggers_.insert(trigger); }
  void ResetTrigger(const std::string& trigger) { triggers_.erase(trigger); }
  const std::string& CurrentState() const { return state_; }
  // Whether a set trigger will move the state machine on the next frame (a trigger no transition
  // from here listens to waits without asking for frames).
  bool HasPendingTransition() const;
  bool IsInState(const std::string& state) const { return state_ == state; }
  // Goes to a state at once, playing its clip.
  bool Play(const std::string& state);

  void Start() override;
  // After the clips advanced: fire the transitions whose trigger is set or whose clip ended.
  void Advance();
  void OnEnable() override;
  void OnDisable() override;

 private:
  const AnimatorController* Find() const;
  Animation* Clips();
  std::string state_;
  std::set<std::string> triggers_;
};

}  // namespace engine
