#pragma once
// Plays named clips (see AnimationClip.h) on its object: Play (forwards or backwards, at a speed),
// Stop, IsPlaying, Sample at a time.
// Animator adds a state machine on top, driven by named triggers.
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"

namespace engine {

class Animation : public CloneableComponent<Animation> {
 public:
  // Where clips are looked up; null uses ClipLibrary::Shared().
  const ClipLibrary* Library = nullptr;
  // The clips this object is meant to play, in order; a widget takes its show and hide clips from
  // here. Play itself takes any clip of the library.
  std::vector<std::string> Clips;
  // Where "alpha" goes on a target without a CanvasGroup: false, the Graphic's own colour; true, a
  // CanvasGroup made on demand, so the target fades with everything under it (what the screens want).
  bool AlphaMakesGroup = false;

  // Starts `clip` from its beginning (and shows its first frame at once); a negative speed plays it
  // from its end backwards. False, and logged, when no clip has that name.
  bool Play(const std::string& clip, float speed = 1);
  bool PlayBackwards(const std::string& clip) { return Play(clip, -1); }
  // Turns `clip` round where it stands when it is playing (a move tapped back halfway); otherwise
  // plays it from its start, or from its end for a negative speed.
  bool PlayReversible(const std::string& clip, float speed);
  // Stops where it is; the pose stays. Switching the object off stops it too.
  void Stop();
  bool IsPlaying() const { return playing_; }
  bool IsPlaying(const std::string& clip) const { return playing_ && current_ == clip; }
  const std::string& CurrentClip() const { return current_; }
  float Time() const { return time_; }
  // Poses the object as `clip` is at `time` and stops whatever was playing; false when there is no
  // such clip.
  bool Sample(const std::string& clip, float time);
  bool SampleEnd(const std::string& clip) { return Sample(clip, ClipLength(clip)); }
  bool HasClip(const std::string& clip) const { return Find(clip) != nullptr; }
  // Named in Clips and found in the library.
  bool Lists(const std::string& clip) const;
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
  float speed_ = 1;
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
